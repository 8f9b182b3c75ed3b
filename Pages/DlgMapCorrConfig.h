#pragma once
// The corrections map configuration dialog: the map's type (which quantities form its rows and
// columns) and its 12 row and 12 column axis points, shared by both banks. Rules come from
// Pages/core/MapCorrConfigRules.h.
#include "Pages/SettingsDialog.h"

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

class TDlgMapCorrConfig : public TSettingsDialog {
    Q_OBJECT
public:
    // actions: the controller's commands by name (the settings buttons' view twins).
    TDlgMapCorrConfig(TLogic& logic, std::function<QAction*(const std::string&)> actions, QWidget* owner = nullptr);
    ~TDlgMapCorrConfig() override;

    // ---- IBaseView
    bool SettingsAction(TSettingsButton button, bool perform) override;
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }

    void FormShow() override;

    QComboBox* TypeCombo() const { return FCmBType; }
    QSpinBox* RowUpDown(int k) const { return FRows.at(static_cast<size_t>(k - 1)).upDown; }
    QSpinBox* ColumnUpDown(int k) const { return FColumns.at(static_cast<size_t>(k - 1)).upDown; }
    QGroupBox* RowsGroup() const { return FGrBRows; }
    QGroupBox* ColumnsGroup() const { return FGrBColumns; }

    // Test seam; QApplication::beep otherwise.
    std::function<void()> Beep;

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

    QWidget* FPnlDialog = nullptr;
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
