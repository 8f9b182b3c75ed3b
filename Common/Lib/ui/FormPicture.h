#pragma once
// The picture popup of a catalogue selector: while its toggle button is down, a small window
// beside the combo box shows the selected item's picture, titled with the selector's label and
// the item's name. One popup per toggle button, kept in a registry for the whole run.
#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;

namespace tesk {

class TFormPicture : public QFrame {
    Q_OBJECT
public:
    // Loads a picture by its name part and extension; null when there is none.
    using TImageLoader = std::function<QPixmap(const QString& namePart, const QString& extension)>;
    // The default loader reads the language-neutral picture from the resource folder.
    static void SetImageLoader(TImageLoader loader);

    // Registers (or updates) the popup of the activator and shows it while the activator is
    // down, else hides it. prefix: a label titling the popup, or null.
    static void ShowImages(QAbstractButton* activator, QComboBox* selector, const QStringList& imageNames,
                           QLabel* prefix);
    // Popups of activators inside topOwner that were shown last: hidden, and with visible shown
    // again (placed and refreshed).
    static void ActivateImages(QObject* topOwner, bool visible);
    // Releases the popups of the activators inside topOwner.
    static void DestroyImages(QObject* topOwner);
    // The popup of an activator, or null.
    static TFormPicture* PopupOf(const QAbstractButton* activator);

    void ClearPictures(bool clearDisplay);
    void LoadPictures(const QStringList& imageNames);
    // One picture straight into the image; "UNKNOWN" shows when a named picture is missing.
    void LoadImage(const QString& imageName);
    int PictureCount() const { return static_cast<int>(FPictures.size()); }

    QLabel* ImgPicture() const { return FImgPicture; }
    QLabel* LblFilename() const { return FLblFilename; }
    QLabel* LblTitle() const { return FLblTitle; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TInfo;
    explicit TFormPicture(QWidget* parent);
    static QPixmap LoadOne(const QString& name);
    static QList<TInfo>& Registry();
    static void Prune();
    static void ShowPopup(TInfo& info);
    static void HidePopup(TInfo& info);
    static void Place(TInfo& info);
    static void Refresh(TInfo& info);

    QLabel* FLblTitle;
    QLabel* FImgPicture;
    QLabel* FLblFilename;
    QLabel* FLblPictureClose;
    QList<QPixmap> FPictures;
};

} // namespace tesk
