#pragma once
// The view dialogs of the controller's dialog operations, made of widgets. Until a dialog's own
// page of the program exists it is this plain dialog: its caption as title and text, the settings
// buttons Read / Standard / Write on the settings commands' view twins, and Close.
#include "Application/core/ControllerNavigation.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QAction;
class QLabel;
class QPushButton;

namespace tesk {

class TDlgView : public QDialog {
    Q_OBJECT
public:
    TDlgView(const QString& caption, QWidget* parent);
    QLabel* LblCaption() const { return FLblCaption; }
    QPushButton* BtnRead() const { return FBtnRead; }
    QPushButton* BtnStandard() const { return FBtnStandard; }
    QPushButton* BtnWrite() const { return FBtnWrite; }
    QPushButton* BtnClose() const { return FBtnClose; }
    // Asked before every closing; false keeps the dialog open.
    std::function<bool()> CloseQuery;

public slots:
    void done(int result) override;

private:
    QLabel* FLblCaption;
    QPushButton* FBtnRead;
    QPushButton* FBtnStandard;
    QPushButton* FBtnWrite;
    QPushButton* FBtnClose;
};

class TQtViewDialog : public QObject, public IForm, public IControllerDialogForm {
    Q_OBJECT
public:
    // actions: the controller's commands by name (the settings commands' view twins).
    TQtViewDialog(const TControllerDialogSpec& spec, std::function<QAction*(const std::string&)> actions,
                  QWidget* parent);
    ~TQtViewDialog() override;

    int ShowModal() override;
    void SetModalResult(int result) override;
    void AttachSettingsButtons(bool readWriteShown) override;
    void PlaceOverOwner(bool maximisedLikeActiveWindow) override;
    void SetOnCloseQuery(std::function<bool()> query) override;
    TDlgView* Dialog() const { return FDialog; }

private:
    std::function<QAction*(const std::string&)> FActions;
    QPointer<TDlgView> FDialog;
};

} // namespace tesk
