/*
 * Paints one picture from an image list: the image while the control is enabled, and while it is
 * disabled either the separate disabled image or a greyed copy of the image. The picture is drawn
 * onto a canvas of the list's image size filled with the background colour, and that canvas is
 * then scaled into the target rectangle. The target is the whole control when stretched, centred
 * when Center is set, and otherwise at the top-left corner. Whenever the list changes, any index
 * past its end is reset to -1.
 */
#include "Widgets/SelectedImage.h"

#include <QEnterEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

namespace tesk {

TSelectedImage::TSelectedImage(QWidget* parent) : QWidget(parent) {}

void TSelectedImage::SetCenter(bool value) {
    if (value == FCenter) return;
    FCenter = value;
    // Unlike the other setters, this repaints at once instead of queueing an update.
    repaint();
}

void TSelectedImage::SetImageIndex(int value) {
    if (value == FImageIndex) return;
    FImageIndex = value;
    if (isEnabled()) update();
}

void TSelectedImage::SetDisabledIndex(int value) {
    if (value == FDisabledIndex) return;
    FDisabledIndex = value;
    // The disabled index only affects the picture while the control is disabled, so an enabled
    // control skips the repaint.
    if (!isEnabled()) update();
}

void TSelectedImage::SetStretch(bool value) {
    if (value == FStretch) return;
    FStretch = value;
    if (isEnabled()) update();
}

void TSelectedImage::SetImageList(TImageList* list) {
    // Drops the old list's connections to this control, so its Changed signal no longer reaches
    // CheckIndexes.
    if (FImageList) disconnect(FImageList, nullptr, this, nullptr);
    FImageList = list;
    if (list) connect(list, &TImageList::Changed, this, &TSelectedImage::CheckIndexes);
    CheckIndexes();
}

void TSelectedImage::CheckIndexes() {
    // The disabled picture is checked too: an index past the list would show nothing instead
    // of the greyed image.
    if (FImageList && FImageList->Count() <= FImageIndex) FImageIndex = -1;
    // Example: a list of 3 images with a disabled index of 3 resets that index to -1, while an
    // index of 2 stays.
    if (FImageList && FImageList->Count() <= FDisabledIndex) FDisabledIndex = -1;
    update();
}

QPixmap TSelectedImage::ShownPicture() const {
    // With no image index nothing is shown, even when a disabled index is set.
    if (!FImageList || FImageIndex < 0) return {};
    if (isEnabled()) return FImageList->Image(FImageIndex);
    // A disabled index outside the list shows the greyed image rather than reading past it.
    if (FDisabledIndex >= 0 && FDisabledIndex < FImageList->Count()) return FImageList->Image(FDisabledIndex);
    // The greyed copy comes from QIcon's disabled mode at the image's own size.
    const QPixmap image = FImageList->Image(FImageIndex);
    if (image.isNull()) return {};
    return QIcon(image).pixmap(image.size(), QIcon::Disabled);
}

QRect TSelectedImage::TargetRect() const {
    const QSize size = FImageList ? FImageList->ImageSize() : QSize();
    if (FStretch) return rect();
    // Example: a 100x60 control with 32x32 images gives the rectangle (34, 14, 32, 32).
    if (FCenter) return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()};
    return {QPoint(0, 0), size};
}

void TSelectedImage::paintEvent(QPaintEvent*) {
    const QPixmap picture = ShownPicture();
    if (picture.isNull()) return;
    // ShownPicture returned a picture, so the list is set here; transparent parts of the picture
    // show the background colour.
    QPixmap canvas(FImageList->ImageSize());
    canvas.fill(palette().color(backgroundRole()));
    {
        QPainter c(&canvas);
        c.drawPixmap(0, 0, picture);
    }
    QPainter p(this);
    p.drawPixmap(TargetRect(), canvas);
}

void TSelectedImage::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the control, after dragging off it, does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void TSelectedImage::enterEvent(QEnterEvent* event) {
    emit entered();
    QWidget::enterEvent(event);
}

void TSelectedImage::leaveEvent(QEvent* event) {
    emit left();
    QWidget::leaveEvent(event);
}

void TSelectedImage::changeEvent(QEvent* event) {
    // The shown picture depends on the enabled state.
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

} // namespace tesk
