#include "Pages/PageInOutEmulation.h"

#include "Pages/CtlInOutEmulation.h"

#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/ui/QtFormFactory.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>

namespace tesk {

TPageInOutEmulation::TPageInOutEmulation(int emulator, TLogic* logic, TController* controller, QWidget* parent)
    : TBasePage(QString("PageInOutEmulation%1").arg(emulator), true, parent), FEmulator(emulator), FLogic(logic),
      FController(controller) {
    auto* panel = new QWidget(PnlPage());
    panel->setObjectName("PnlCtlEmulation");
    auto* page = new QVBoxLayout(PnlPage());
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(panel);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);
    FEditor = new TCtlInOutEmulation(emulator, logic, controller, this);
    FEditor->hide();
    EmbedFormPanel(logic, panel, FEditor->PnlPage(), true);
    // The settings commands and auto-save act on the editor's sections.
    Settings() = FEditor->Settings();
    AfterCreation(logic);
}

// The editor's contents live in this page's panel: the editor goes first, while they are there.
TPageInOutEmulation::~TPageInOutEmulation() { delete FEditor; }

void TPageInOutEmulation::InitDependencies() {
    if (FController == nullptr || FLogic == nullptr) return;
    QPointer<QComboBox> selector;
    FLogic->ForEachPage([&](IBasePage& page) {
        if (page.PageName() != "PageInOut") return;
        // The page's contents may live in the window's notebook by now.
        if (auto* inOut = dynamic_cast<TBasePage*>(&page))
            selector = inOut->PnlPage()->findChild<QComboBox*>(QString("CmBAIOInputType%1").arg(FEmulator));
    });
    if (selector.isNull()) return;
    // The in/out page may go before this one: a selector gone is left alone.
    FSelectorHook = FController->SetInOutInputSelector(FEmulator, [selector] {
        if (selector) selector->setFocus(Qt::OtherFocusReason);
    });
}

void TPageInOutEmulation::CleanDependencies() {
    FSelectorHook.Disconnect();
}

void TPageInOutEmulation::SetIsActive(bool value) {
    TBasePage::SetIsActive(value);
    FEditor->SetIsActive(value);
}
void TPageInOutEmulation::PrepareControls(TResizeHelper* helper) { FEditor->PrepareControls(helper); }
void TPageInOutEmulation::UpdateControlColors() { FEditor->UpdateControlColors(); }
void TPageInOutEmulation::UpdateControlSize(QWidget* control) { FEditor->UpdateControlSize(control); }
void TPageInOutEmulation::RetranslateUI() { FEditor->RetranslateUI(); }
void TPageInOutEmulation::SetThreadOptions(bool pageActive) { FEditor->SetThreadOptions(pageActive); }
void TPageInOutEmulation::UpdateCyclicValues() { FEditor->UpdateCyclicValues(); }
void TPageInOutEmulation::UpdateGUIToHardware() { FEditor->UpdateGUIToHardware(); }
void TPageInOutEmulation::UpdateUI(bool pageActive) { FEditor->UpdateUI(pageActive); }

} // namespace tesk
