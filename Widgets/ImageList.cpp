/*
 * Holds pictures at one size. Add, Clear and an in-range Delete each emit Changed so users redraw.
 */
#include "Widgets/ImageList.h"

namespace tesk {

void TImageList::Add(const QPixmap& image) {
    // A null picture is stored as it is; any other size is scaled to FSize, e.g. 32×32 becomes
    // 16×16 in a 16×16 list.
    FImages.append(image.isNull() || image.size() == FSize ? image : image.scaled(FSize));
    emit Changed();
}

void TImageList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    FImages.removeAt(index);
    emit Changed();
}

void TImageList::Clear() {
    FImages.clear();
    emit Changed();
}

} // namespace tesk
