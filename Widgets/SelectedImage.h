#pragma once
// A clickable picture from an image list, with another picture of the list (or the greyed
// first one) while the control is disabled.
#include <QPointer>
#include <QWidget>

#include "Widgets/ImageList.h"

namespace tesk {

class TSelectedImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int DisabledIndex READ DisabledIndex WRITE SetDisabledIndex)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)

public:
    explicit TSelectedImage(QWidget* parent = nullptr);

    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int DisabledIndex() const { return FDisabledIndex; }
    void SetDisabledIndex(int value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    TImageList* ImageList() const { return FImageList; }
    void SetImageList(TImageList* list);

    // The picture the control shows now (null for none): the image, the disabled image, or the
    // greyed image when disabled without a picture of its own.
    QPixmap ShownPicture() const;
    // Where the picture goes in the client area.
    QRect TargetRect() const;

signals:
    void clicked();
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CheckIndexes();

    QPointer<TImageList> FImageList;
    bool FCenter = false;
    bool FStretch = false;
    int FImageIndex = -1;
    int FDisabledIndex = -1;
};

} // namespace tesk
