/*
 * Keeps one picture popup per toggle button in a registry that lives for the whole process, one
 * TInfo record per activator. ShowImages creates or updates the record, loads one pixmap per image
 * name, and shows or hides the popup as the button is checked or not. Showing a popup hides the
 * other visible popups in the same window, places it beside the combo box through
 * PicturePopupBounds, and fills it from the combo's current index. ActivateImages and
 * DestroyImages act on the popups whose activators lie under a given owner. Prune drops records
 * whose form or activator has been destroyed, and runs only at the entry points.
 */
#include "ui/FormPicture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "Services/Resources.h"
#include "Services/Translation.h"
#include "Widgets/core/ControlLayout.h"
#include "Widgets/core/DialogRules.h"

namespace tesk {

// All widget references are QPointers, so a destroyed widget reads as null, which is what Prune
// tests; LastVisible records whether the popup was last shown, for ActivateImages to restore.
struct TFormPicture::TInfo {
    QPointer<TFormPicture> Form;
    QPointer<QAbstractButton> Activator;
    QPointer<QComboBox> Selector;
    QPointer<QLabel> PrefixControl;
    QStringList ImageNames;
    bool LastVisible = false;
};

namespace {
constexpr int kImageWidth = 320;
constexpr int kImageHeight = 240;
constexpr int kCloseHeight = 20;

// A function-local static, so SetImageLoader can replace the loader at any time; by default it
// loads through LangImagePath with an empty first argument.
TFormPicture::TImageLoader& Loader() {
    static TFormPicture::TImageLoader loader = [](const QString& namePart, const QString& extension) {
        return QPixmap(QString::fromStdString(LangImagePath("", namePart.toStdString(), extension.toStdString())));
    };
    return loader;
}

QString Tr(const QString& text) { return QString::fromStdString(Translate(text.toStdString())); }

// Walks the parent chain upward; the object itself counts as inside its owner, and a null object
// is never inside.
bool Inside(const QObject* object, const QObject* topOwner) {
    for (; object; object = object->parent())
        if (object == topOwner) return true;
    return false;
}
} // namespace

void TFormPicture::SetImageLoader(TImageLoader loader) { Loader() = std::move(loader); }

QList<TFormPicture::TInfo>& TFormPicture::Registry() {
    static QList<TInfo> registry;
    return registry;
}

void TFormPicture::Prune() {
    // Popups and activators that went with their forms drop out (only here, at the entry points:
    // the other steps hold references into the list).
    Registry().removeIf([](const TInfo& info) { return !info.Form || !info.Activator; });
}

// The popup is a child frame of the activator's window rather than a window of its own, and it
// stays hidden until ShowPopup.
TFormPicture::TFormPicture(QWidget* parent) : QFrame(parent) {
    setObjectName("FormPicture");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    FLblTitle = new QLabel(this);
    FLblTitle->setObjectName("LblTitle");
    FLblTitle->setStyleSheet("background: #3c78b4; color: white; padding: 2px;");
    layout->addWidget(FLblTitle);
    FImgPicture = new QLabel(this);
    FImgPicture->setObjectName("ImgPicture");
    FImgPicture->setFixedSize(kImageWidth, kImageHeight);
    FImgPicture->setScaledContents(true);
    layout->addWidget(FImgPicture);
    // The file name label is a child of the image label, so it is drawn over the picture at (16,
    // 16).
    FLblFilename = new QLabel("[File name]", FImgPicture);
    FLblFilename->setObjectName("LblFilename");
    FLblFilename->move(16, 16);
    FLblFilename->hide();
    FLblPictureClose = new QLabel(Tr("Click to close this window"), this);
    FLblPictureClose->setObjectName("LblPictureClose");
    FLblPictureClose->setAlignment(Qt::AlignCenter);
    FLblPictureClose->setFixedHeight(kCloseHeight);
    FLblPictureClose->setCursor(Qt::PointingHandCursor);
    FLblPictureClose->installEventFilter(this);
    layout->addWidget(FLblPictureClose);
    adjustSize();
    hide();
}

// An empty name part gives a null pixmap with no fallback; a missing picture falls back to the
// picture named by kNoPictureNamePart.
QPixmap TFormPicture::LoadOne(const QString& name) {
    const QString part = QString::fromStdString(PictureNamePart(name.toStdString()));
    if (part.isEmpty()) return {};
    QPixmap picture = Loader()(part, ".jpg");
    if (picture.isNull()) picture = Loader()(kNoPictureNamePart, ".jpg");
    return picture;
}

void TFormPicture::ClearPictures(bool clearDisplay) {
    FPictures.clear();
    if (clearDisplay) FImgPicture->clear();
}

void TFormPicture::LoadPictures(const QStringList& imageNames) {
    // The count is the only thing compared, so callers that want a reload with as many names clear
    // first, as ShowImages does.
    if (PictureCount() == imageNames.size()) return;
    FPictures.clear();
    for (const QString& name : imageNames) FPictures.append(LoadOne(name));
}

void TFormPicture::LoadImage(const QString& imageName) {
    const QPixmap picture = LoadOne(imageName);
    // When loading fails, the previous pixmap stays shown, and "UNKNOWN" appears over it only for
    // a non-empty name.
    if (!picture.isNull()) {
        FImgPicture->setPixmap(picture);
        FLblFilename->hide();
        return;
    }
    FLblFilename->setText(Tr("UNKNOWN"));
    FLblFilename->setVisible(!imageName.isEmpty());
}

TFormPicture* TFormPicture::PopupOf(const QAbstractButton* activator) {
    Prune();
    for (const TInfo& info : Registry())
        if (info.Activator == activator) return info.Form;
    return nullptr;
}

void TFormPicture::ShowImages(QAbstractButton* activator, QComboBox* selector, const QStringList& imageNames,
                              QLabel* prefix) {
    if (!activator || !selector) return;
    Prune();
    QList<TInfo>& registry = Registry();
    TInfo* found = nullptr;
    // Prune has just run, so each activator compared is still alive.
    for (TInfo& info : registry)
        if (info.Activator == activator) found = &info;
    if (found) {
        if (found->ImageNames != imageNames) {
            found->Form->ClearPictures(false);
            found->ImageNames = imageNames;
            found->Form->LoadPictures(imageNames);
        }
        // The selector and prefix are updated on every call, since the same activator may be
        // paired with other controls later.
        found->Selector = selector;
        found->PrefixControl = prefix;
    } else {
        TInfo info;
        info.Form = new TFormPicture(activator->window());
        info.Activator = activator;
        info.Selector = selector;
        info.PrefixControl = prefix;
        info.ImageNames = imageNames;
        info.Form->LoadPictures(imageNames);
        registry.append(info);
        // This pointer into the registry stays valid because nothing changes the list before it is
        // used below.
        found = &registry.back();
    }
    if (activator->isChecked())
        ShowPopup(*found);
    else
        HidePopup(*found);
}

void TFormPicture::ShowPopup(TInfo& info) {
    // Only one popup per window is shown at a time; hiding the others also unchecks their
    // activators.
    for (TInfo& other : Registry())
        if (&other != &info && other.Form && other.Form->parentWidget() == info.Form->parentWidget() && other.Form->isVisible())
            HidePopup(other);
    // A popup is placed only when it becomes visible, so one that is already shown keeps its
    // position.
    if (!info.Form->isVisible()) Place(info);
    Refresh(info);
    info.LastVisible = true;
    info.Form->show();
    info.Form->raise();
}

void TFormPicture::HidePopup(TInfo& info) {
    if (info.Activator) info.Activator->setChecked(false);
    info.LastVisible = false;
    info.Form->hide();
}

void TFormPicture::Place(TInfo& info) {
    QWidget* parent = info.Form->parentWidget();
    if (!parent || !info.Selector || !info.Activator) return;
    // The selector's position is mapped into the popup parent's coordinates, the frame
    // PicturePopupBounds works in.
    const QPoint at = info.Selector->mapTo(parent, QPoint(0, 0));
    const TBounds b = PicturePopupBounds({at.x(), at.y(), info.Selector->width(), info.Activator->width(),
                                          info.Activator->height()},
                                         info.Form->width(), info.Form->height(), parent->width(), parent->height());
    info.Form->move(b.left, b.top);
}

void TFormPicture::Refresh(TInfo& info) {
    TFormPicture* form = info.Form;
    const QString prefix = info.PrefixControl ? info.PrefixControl->text() : QString();
    // The combo may have been refilled since the pictures were loaded: check the index against
    // both lists.
    const int i = info.Selector ? info.Selector->currentIndex() : -1;
    // With the current index at 3 and two image names, nothing is named: the overlay is hidden and
    // the title is built from the prefix alone.
    const bool named = i >= 0 && i < info.ImageNames.size() && !info.ImageNames[i].isEmpty();
    const QString name = named ? Tr(info.ImageNames[i]) : QString();
    const QString title = QString::fromStdString(PicturePopupTitle(prefix.toStdString(), name.toStdString()));
    // A named item whose picture is missing, or lies beyond the loaded list, shows "UNKNOWN" over
    // whatever pixmap was shown before.
    if (named && i < form->PictureCount() && !form->FPictures[i].isNull()) {
        form->FLblFilename->hide();
        form->FImgPicture->setPixmap(form->FPictures[i]);
    } else if (named) {
        form->FLblFilename->setText(Tr("UNKNOWN"));
        form->FLblFilename->adjustSize();
        form->FLblFilename->show();
    } else {
        form->FLblFilename->hide();
    }
    form->FLblTitle->setText(title);
    form->setWindowTitle(title);
}

void TFormPicture::ActivateImages(QObject* topOwner, bool visible) {
    Prune();
    for (TInfo& info : Registry()) {
        // Popups are hidden and then re-placed, because the window may have moved or been resized
        // while they were away.
        if (!info.LastVisible || !Inside(info.Activator, topOwner)) continue;
        info.Form->hide();
        if (!visible) continue;
        Place(info);
        Refresh(info);
        info.Form->show();
        info.Form->raise();
    }
}

void TFormPicture::DestroyImages(QObject* topOwner) {
    Prune();
    QList<TInfo>& registry = Registry();
    // The loop walks backward, so removeAt does not shift the entries still to be visited.
    for (qsizetype i = registry.size() - 1; i >= 0; --i) {
        if (!Inside(registry[i].Activator, topOwner)) continue;
        // Deleting the form removes the popup at once; the record goes with it, so Prune has
        // nothing left to do for it.
        delete registry[i].Form.data();
        registry.removeAt(i);
    }
}

void TFormPicture::keyPressEvent(QKeyEvent* event) {
    // Escape hides this popup and unchecks its activator, as the close label does.
    if (event->key() == Qt::Key_Escape) {
        for (TInfo& info : Registry())
            if (info.Form == this && info.Activator) HidePopup(info);
        return;
    }
    QFrame::keyPressEvent(event);
}

bool TFormPicture::eventFilter(QObject* watched, QEvent* event) {
    // The release is consumed, so the label handles nothing further.
    if (watched == FLblPictureClose && event->type() == QEvent::MouseButtonRelease) {
        for (TInfo& info : Registry())
            if (info.Form == this && info.Activator) HidePopup(info);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tesk
