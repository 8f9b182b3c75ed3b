// What every controller settings dialog shares: "Write" marked while the settings differ from the
// controller's, from the opening on, and under automatic writing "Standard" and "Close" together
// in the middle of the button row.
#include "Application/core/Logic.h"
#include "LogicRig.h"
#include "Pages/DlgBanksConfig.h"
#include "Pages/DlgDiagnosticSettings.h"
#include "Pages/DlgMapCorrConfig.h"
#include "Pages/DlgOBDAutoClear.h"
#include "QTestMain.h"

#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace SettingsDialogs_qtest {

using namespace tesk;

// Dialogs pairs a name with a factory for each settings dialog. Each test loops over them with a
// fresh rig per dialog and uses the name in failure messages.
class SettingsDialogsTest : public QObject {
    Q_OBJECT

    using Make = std::function<std::unique_ptr<TSettingsDialog>(TLogic&)>;
    static std::vector<std::pair<const char*, Make>> Dialogs() {
        return {
            {"banks", [](TLogic& l) { return std::make_unique<TDlgBanksConfig>(l, nullptr); }},
            {"map corrections", [](TLogic& l) { return std::make_unique<TDlgMapCorrConfig>(l, nullptr); }},
            {"diagnostic actions", [](TLogic& l) { return std::make_unique<TDlgDiagnosticSettings>(l, nullptr); }},
            {"OBD auto-clear", [](TLogic& l) { return std::make_unique<TDlgOBDAutoClear>(l, nullptr, nullptr); }},
        };
    }

private slots:
    void writeIsMarkedWhileTheSettingsAreUnwritten() {
        for (const auto& [name, make] : Dialogs()) {
            test::LogicRig rig;
            TGlobalUIState& state = *rig.logic.UIState();
            // Modified is set before the dialog is built, so the bold Write button must already be
            // there at FormShow.
            state.SetModified(true);
            auto dialog = make(rig.logic);
            dialog->FormShow();
            auto* write = dialog->findChild<QPushButton*>("BtnWrite");
            QVERIFY2(write && write->font().bold(), name);
            state.SetModified(false);
            // UIStateChange passes the cleared state to the dialog, and the bold font must drop.
            dialog->UIStateChange({});
            QVERIFY2(!write->font().bold(), name);
        }
    }

    void underAutomaticWritingStandardAndCloseStandTogetherInTheMiddle() {
        for (const auto& [name, make] : Dialogs()) {
            test::LogicRig rig;
            auto dialog = make(rig.logic);
            // A fixed 900-pixel width makes the centring measurable, and
            // AttachSettingsButtons(false) leaves Write hidden.
            dialog->resize(900, dialog->sizeHint().height());
            dialog->AttachSettingsButtons(false);
            dialog->show();
            // Events are processed so the layout settles before any geometry is read.
            QCoreApplication::processEvents();
            auto* standard = dialog->findChild<QPushButton*>("BtnStandard");
            auto* close = dialog->findChild<QPushButton*>("BtnClose");
            QWidget* row = close->parentWidget();
            QVERIFY2(standard->isVisible() && !dialog->findChild<QPushButton*>("BtnWrite")->isVisible(), name);
            // The left margin of Standard and the right margin of Close must agree within two
            // pixels, and the gap between the two buttons must stay under 20.
            const int left = standard->geometry().left(), right = row->width() - close->geometry().right();
            QVERIFY2(std::abs(left - right) <= 2, qPrintable(QString("%1: %2 / %3").arg(name).arg(left).arg(right)));
            QVERIFY2(close->geometry().left() - standard->geometry().right() < 20, name);

            // With Read and Write shown, "Close" goes back to the right end.
            dialog->AttachSettingsButtons(true);
            QCoreApplication::processEvents();
            // With AttachSettingsButtons(true), Close must end within 20 pixels of the row's right
            // edge.
            QVERIFY2(row->width() - close->geometry().right() < 20, name);
        }
    }
};

TESK_QTEST_MAIN(SettingsDialogsTest)
} // namespace SettingsDialogs_qtest
#include "SettingsDialogs_qtest.moc"
