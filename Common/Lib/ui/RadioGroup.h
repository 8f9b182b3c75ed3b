#pragma once
// A captioned group of exclusive radio buttons chosen by index (-1: none), as pages bind it.
// Only a click emits itemClicked; setting the index does not.
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

namespace tesk {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    void setItems(const QStringList& items);
    QStringList items() const;
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    void itemClicked(int index);

private:
    QButtonGroup* FGroup;
};

} // namespace tesk
