#pragma once
// A shared list of same-sized pictures that controls show by index; it tells its users when its
// contents change.
#include <QObject>
#include <QPixmap>
#include <QVector>

namespace tesk {

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QSize size, QObject* parent = nullptr) : QObject(parent), FSize(size) {}

    QSize ImageSize() const { return FSize; }
    int Count() const { return static_cast<int>(FImages.size()); }
    // Null outside the list.
    QPixmap Image(int index) const { return index >= 0 && index < Count() ? FImages[index] : QPixmap(); }
    void Add(const QPixmap& image);
    void Delete(int index);
    void Clear();

signals:
    void Changed();

private:
    QSize FSize;
    QVector<QPixmap> FImages;
};

} // namespace tesk
