#pragma once
// The corrections map configuration dialog: the map's type (which quantities form its rows and
// columns) and its 12 row and 12 column axis points, shared by both banks. Rules come from
// Pages/core/MapCorrConfigRules.h.
#include "Application/core/BaseView.h"
#include "Application/core/ControllerNavigation.h"
#include "Application/core/FormFactory.h"
#include "Application/ui/BasePage.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tesk {

class TLogic;

class TDlgMapCorrConfig : public QDialog,
                          public IForm,
                          public IBaseView,
                          public IBaseViewWidgets,
                          public IControllerDialogForm {
    Q_OBJECT
public:
    // actions: the controller's commands by name (the settings buttons' view twins).
    TDlgMapCorrConfig(TLogic& logic, std::function<QAction*(const std::string&)> actions, QWidget* owner = nullptr);
    ~TDlgMapCorrConfig() override;

    // ---- IForm
    int ShowModal() override;
    void SetModalResult(int result) override { done(result); }
    // ---- IControllerDialogForm
    void AttachSettingsButtons(bool readWriteShown) override;
    void PlaceOverOwner(bool maximisedLikeActiveWindow) override;
    void SetOnCloseQuery(std::function<bool()> query) override { FCloseQuery = std::move(query); }

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override;
    void UpdateControlSize() override { UpdateControlSize(nullptr); }
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool pageActive) override;
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }
    // ---- IBaseViewWidgets
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlSize(QWidget*) override {}

    // The showing steps without the modal loop (tests show the dialog themselves).
    void FormShow();

    QComboBox* TypeCombo() const { return FCmBType; }
    QSpinBox* RowUpDown(int k) const { return FRows.at(static_cast<size_t>(k - 1)).upDown; }
    QSpinBox* ColumnUpDown(int k) const { return FColumns.at(static_cast<size_t>(k - 1)).upDown; }
    QGroupBox* RowsGroup() const { return FGrBRows; }
    QGroupBox* ColumnsGroup() const { return FGrBColumns; }

    // Test seam; QApplication::beep otherwise.
    std::function<void()> Beep;

public slots:
    void done(int result) override;

private:
    struct TAxisLine {
        QSpinBox* upDown = nullptr;
        QLineEdit* value = nullptr;
    };
    QGroupBox* BuildAxis(bool rows);
    void MakeBindings();
    void TypeChosen();
    void TypeChanged(int type);
    void PointChanged(bool rows, int index);
    void DoBeep();

    TLogic& FLogic;
    std::function<QAction*(const std::string&)> FActions;
    std::function<bool()> FCloseQuery;
    QWidget* FPnlDialog = nullptr;
    QWidget* FPnlButtons = nullptr;
    QPushButton* FBtnRead = nullptr;
    QPushButton* FBtnWrite = nullptr;
    QPushButton* FBtnStandard = nullptr;
    QPushButton* FBtnClose = nullptr;
    QGroupBox* FGrBType = nullptr;
    QComboBox* FCmBType = nullptr;
    QGroupBox* FGrBRows = nullptr;
    QGroupBox* FGrBColumns = nullptr;
    std::array<TAxisLine, 12> FRows{};
    std::array<TAxisLine, 12> FColumns{};
    // Last: withdrawn, waiting for a running write, before anything that write touches goes.
    TPendingWriteTarget FWriteTarget{[this] { TDlgMapCorrConfig::SettingsAction(sbWrite, true); }};
};

} // namespace tesk
