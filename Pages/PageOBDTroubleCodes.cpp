/*
 * Builds the trouble codes page and keeps it current from the OBD module's UI state. Bindings made
 * once in the constructor redraw several parts as their variables change: the code count, the
 * freeze frame flag, the check-engine lamp with its distance, and the four read and clear states.
 * The two memos are filled only on demand. UpdateCyclicValues draws them once a read or clear
 * reports both started and finished, and records the last action drawn in the module's
 * LastErrorCodesAction so RetranslateUI can rebuild the same text. UpdateUI copies the OBD
 * sections from the device state whenever the page is shown and clears the finished flags.
 */
#include "Pages/PageOBDTroubleCodes.h"

#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/OBDStatusOverlay.h"
#include "Pages/core/OBDTroubleCodesRules.h"
#include "Services/Translation.h"
#include "Widgets/Indicators.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"
#include "Services/TranslationMark.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Tag passed with every binding below and with the overlay's bindings.
constexpr const char* kCategory = "PageOBDTroubleCodes";

// Creates a named label on parent; the object name is how MakeBindings later finds the status
// value labels, and bold copies the label's own font and changes only its weight.
QLabel* Label(const char* name, const std::string& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(Q(text), parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The boxes are emptied before each fill; the text keeps its leading blank line.
void Fill(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    // Each entry becomes one line, and setting the joined text at once replaces the earlier
    // contents: {"", "a", "b"} gives "\na\nb".
    QStringList text;
    for (const std::string& line : lines) text << Q(line);
    memo->setPlainText(text.join('\n'));
}

} // namespace

// Order matters: the labels, memos and status cells must exist before SetMemoColor and
// MakeBindings touch them. Without a logic or an OBD module no binding is made and the captions
// keep the texts set here.
TPageOBDTroubleCodes::TPageOBDTroubleCodes(TLogic* logic, QWidget* parent)
    : TBasePage("PageOBDTroubleCodes", true, parent), FLogic(logic), FOBD(OBDModuleOf(logic)) {
    // The page grid: row 0 holds the info and check-engine groups, row 1 the two memos, and row 2
    // the status group across both columns; row 1 and both columns take the spare space.
    auto* page = new QGridLayout(PnlPage());
    page->setContentsMargins(8, 8, 8, 8);

    auto* info = new QGroupBox(PnlPage());
    info->setObjectName("GrBOBDInfo");
    auto* il = new QGridLayout(info);
    il->addWidget(Label("LblOBDTroubleNum", _("Recorded trouble codes:"), info), 0, 0);
    // The value labels start at "0" and "NONE" until a binding writes them.
    FTroubleNum = Label("PnlOBDTroubleNum", "0", info, true);
    il->addWidget(FTroubleNum, 0, 1);
    il->addWidget(Label("LblOBDFreezeInfo", _("Freeze frame:"), info), 1, 0);
    FFreezeInfo = Label("PnlOBDFreezeInfo", _("NONE"), info, true);
    il->addWidget(FFreezeInfo, 1, 1);
    page->addWidget(info, 0, 0);

    auto* check = new QGroupBox(PnlPage());
    check->setObjectName("GrBOBDCheck");
    auto* cl = new QHBoxLayout(check);
    cl->addWidget(Label("LblOBDCheckEngine", _("Check engine"), check));
    // The lamp: grey while off, amber while the car's MIL is on.
    FLamp = new TRoundIndicator(check);
    FLamp->setObjectName("SelImgOBDCheckEngine");
    FLamp->setFixedSize(34, 34);
    FLamp->SetCaption("MIL");
    cl->addWidget(FLamp);
    FPnlCheckEngine = new QWidget(check);
    FPnlCheckEngine->setObjectName("PnlOBDCheckEngine");
    auto* dl = new QHBoxLayout(FPnlCheckEngine);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(Label("LblOBDCheckEngineFrom", _("from"), FPnlCheckEngine));
    FDistance = Label("PnlOBDCheckEngineDistance", "0", FPnlCheckEngine, true);
    dl->addWidget(FDistance);
    dl->addWidget(Label("LblOBDCheckEngineUnit", "[km]", FPnlCheckEngine));
    // Stays hidden until UpdateCheckEngine sets it from the look's distanceVisible.
    FPnlCheckEngine->hide();
    cl->addWidget(FPnlCheckEngine);
    cl->addStretch(1);
    page->addWidget(check, 0, 1);

    // Adds a captioned read-only memo to row 1 of the page grid. It reaches that grid through
    // PnlPage()->layout(), so it relies on the grid made above being the panel's layout. The
    // caption label is named "Lbl" plus the memo's name, e.g. "LblMemOBDTroubles".
    auto memo = [this](const char* name, const char* caption, int column, QPlainTextEdit*& target) {
        auto* box = new QVBoxLayout;
        box->addWidget(Label((std::string("Lbl") + name).c_str(), _(caption), PnlPage(), true));
        target = new QPlainTextEdit(PnlPage());
        target->setObjectName(name);
        target->setReadOnly(true);
        target->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        target->setAutoFillBackground(true);
        box->addWidget(target, 1);
        static_cast<QGridLayout*>(PnlPage()->layout())->addLayout(box, 1, column);
    };
    memo("MemOBDTroubles", "Recorded / Pending trouble codes", 0, FMemTroubles);
    memo("MemOBDFreeze", "Freeze frame", 1, FMemFreeze);

    auto* status = new QGroupBox(PnlPage());
    status->setObjectName("GrBOBDStatus");
    auto* sl = new QGridLayout(status);
    // N_ marks the captions for translation, and _ translates them as each label is built. The
    // first names are reused by MakeBindings to find the value labels, so this table and the one
    // there must stay in step.
    const std::pair<const char*, const char*> cells[] = {{"LblOBDStatusTrouble", N_("Trouble codes")},
                                                         {"LblOBDStatusPending", N_("Pending codes")},
                                                         {"LblOBDStatusFreeze", N_("Freeze frame")},
                                                         {"LblOBDStatusClear", N_("Clear errors")}};
    for (int i = 0; i < 4; ++i) {
        auto* caption = Label((std::string(cells[i].first) + "Caption").c_str(), _(cells[i].second), status);
        caption->setAlignment(Qt::AlignCenter);
        sl->addWidget(caption, 0, i);
        // The value cell takes the bare name and shows dashes until its state variable writes it.
        auto* value = Label(cells[i].first, "-----", status, true);
        value->setAlignment(Qt::AlignCenter);
        sl->addWidget(value, 1, i);
    }
    page->addWidget(status, 2, 0, 1, 2);
    page->setRowStretch(1, 1);
    page->setColumnStretch(0, 1);
    page->setColumnStretch(1, 1);
    FOverlay = new TOBDStatusOverlay(PnlPage());

    // The memos start on the ordinary base colour; UpdateUI may switch them to the button colour.
    SetMemoColor(QPalette::Base);
    if (FLogic != nullptr && FOBD != nullptr) MakeBindings();
    AfterCreation(logic);
}

// Without a logic no binding was made.
TPageOBDTroubleCodes::~TPageOBDTroubleCodes() {
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

void TPageOBDTroubleCodes::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateOBD& ui = FOBD->UIState();
    TVariable& count = ui.Var("OBDnumberOfTroubleCodes");
    // The callbacks hold references to the UI state and its variables, which live in the OBD
    // module. The count text depends on both the connection state and the formatted count, so it
    // is rebuilt through OBDTroubleNumText.
    engine.BindReadOnly(
        count, *TQtBoundControl::For(FTroubleNum),
        [this, &ui, &count](const TVariableChange&) {
            FTroubleNum->setText(
                Q(UserRead([&] { return OBDTroubleNumText(ui.OBDSystemConnected(), count.Formatted()); })));
        },
        kCategory);
    TVariable& freeze = ui.Var("OBD_flg_isFreezeFrame");
    engine.BindReadOnly(
        freeze, *TQtBoundControl::For(FFreezeInfo),
        [this, &ui, &freeze](const TVariableChange&) {
            FFreezeInfo->setText(
                Q(UserRead([&] { return OBDFreezeInfoText(ui.OBDSystemConnected(), freeze.IntValue() != 0); })));
        },
        kCategory);
    // Only this flag's change triggers the redraw; UpdateCheckEngine then reads the connection,
    // the flag, the PID support and the distance itself.
    engine.BindReadOnly(ui.Var("OBD_flg_isCheckEngine"), *TQtBoundControl::For(FPnlCheckEngine),
                        [this](const TVariableChange&) { UpdateCheckEngine(); }, kCategory);
    // The distance goes straight into the label's Caption property, formatted and read-only.
    engine.Bind(ui.Var("OBDDistanceTraveledWithMILon"), *TQtBoundControl::For(FDistance), "Caption",
                {boReadOnly, boFormatted}, {}, kCategory);
    const std::pair<const char*, const char*> states[] = {{"OBDstateReadTroubleCodes", "LblOBDStatusTrouble"},
                                                          {"OBDstateReadPendingTroubleCodes", "LblOBDStatusPending"},
                                                          {"OBDstateReadFreezeFrame", "LblOBDStatusFreeze"},
                                                          {"OBDstateClearErrors", "LblOBDStatusClear"}};
    // Each state label is found by the object name given in the constructor, so those names must
    // match the ones in this table.
    for (const auto& [variable, label] : states)
        engine.Bind(ui.Var(variable), *TQtBoundControl::For(PnlPage()->findChild<QLabel*>(label)), "Caption",
                    {boReadOnly, boFormatted}, {}, kCategory);
    FOverlay->Bind(engine, ui, kCategory);
}

void TPageOBDTroubleCodes::UpdateCheckEngine() {
    TUIStateOBD& ui = FOBD->UIState();
    // Everything is read under UserRead into one look value, which is then applied: picture 1
    // paints the lamp amber and any other value paints it grey.
    const TOBDCheckEngineLook look = UserRead([&ui] {
        return OBDCheckEngineLook(ui.OBDSystemConnected(), ui.IsOBDFlagSet(19), ui.GetOBDPIDSupported(0x21),
                                  ui.IntValueOf("OBDDistanceTraveledWithMILon"));
    });
    FLamp->SetFillColor(look.picture == 1 ? QColor(255, 170, 0) : QColor(192, 192, 192));
    // Redrawn on every readings copy: a dynamic property set again tells every listener again.
    if (const QVariant shown = FLamp->property("picture"); !shown.isValid() || shown.toInt() != look.picture)
        FLamp->setProperty("picture", look.picture);
    FPnlCheckEngine->setVisible(look.distanceVisible);
}

// The read action is recorded before drawing, so RetranslateUI and the colour check in
// UpdateCyclicValues know what the memos hold. Each code goes through the custom explainer when
// there is one and is otherwise shown as it is.
void TPageOBDTroubleCodes::DisplayOBDTroubleCodesTable() {
    if (FOBD == nullptr) return;
    FOBD->LastErrorCodesAction = obdUI_ACTION_READ_TROUBLE_CODES;
    FMemTroubles->clear();
    TCustom* custom = FLogic->Custom();
    Fill(FMemTroubles, OBDTroubleCodesLines(OBDCodesInputOf(FOBD->UIState(), [custom](const std::string& code) {
        return custom != nullptr ? custom->ExplainOBDErrorCode(code, true) : code;
    })));
}

void TPageOBDTroubleCodes::DisplayOBDFreezeFrameTable() {
    if (FOBD == nullptr) return;
    // Sets the same read action as the codes table, because UpdateCyclicValues draws the two
    // together.
    FOBD->LastErrorCodesAction = obdUI_ACTION_READ_TROUBLE_CODES;
    FMemFreeze->clear();
    TCustom* custom = FLogic->Custom();
    Fill(FMemFreeze, OBDFreezeFrameLines(OBDCodesInputOf(FOBD->UIState(), [custom](const std::string& code) {
        return custom != nullptr ? custom->ExplainOBDErrorCode(code, true) : code;
    })));
}

// A clear writes the same lines into both memos and passes no code explainer.
void TPageOBDTroubleCodes::DisplayOBDClearErrorsInfo() {
    if (FOBD == nullptr) return;
    FOBD->LastErrorCodesAction = obdUI_ACTION_CLEAR_TROUBLE_CODES;
    FMemTroubles->clear();
    FMemFreeze->clear();
    const std::vector<std::string> lines = OBDClearErrorsLines(OBDCodesInputOf(FOBD->UIState(), {}));
    Fill(FMemTroubles, lines);
    Fill(FMemFreeze, lines);
}

// Copies the page's own colour for role into each memo's Base, so Button gives the memos the
// button face. Both memos must already exist, which is why the constructor calls this only after
// building them.
void TPageOBDTroubleCodes::SetMemoColor(QPalette::ColorRole role) {
    for (QPlainTextEdit* memo : {FMemTroubles, FMemFreeze}) {
        QPalette pal = memo->palette();
        pal.setColor(QPalette::Base, palette().color(role));
        memo->setPalette(pal);
    }
}

void TPageOBDTroubleCodes::UpdateCyclicValues() {
    if (FOBD == nullptr) return;
    // The clear request is handled first, so a read finishing in the same tick empties the memos
    // and then refills them.
    if (FOBD->MemOBDClearRequired()) {
        FOBD->LastErrorCodesAction = obdUI_ACTION_UNKNOWN;
        FMemTroubles->clear();
        FMemFreeze->clear();
    }
    // Resetting Started makes each finished read draw only once; the Finished flags are cleared in
    // UpdateUI when the page is shown again.
    if (FOBD->InternalReadErrorsStarted && FOBD->InternalReadErrorsFinished) {
        FOBD->InternalReadErrorsStarted = false;
        DisplayOBDTroubleCodesTable();
        DisplayOBDFreezeFrameTable();
    }
    if (FOBD->InternalClearErrorsStarted && FOBD->InternalClearErrorsFinished) {
        FOBD->InternalClearErrorsStarted = false;
        DisplayOBDClearErrorsInfo();
    }
    // Returns to the base colour once no result is held, e.g. after a clear request.
    if (FOBD->LastErrorCodesAction == obdUI_ACTION_UNKNOWN) SetMemoColor(QPalette::Base);
}

void TPageOBDTroubleCodes::RetranslateUI() {
    if (FOBD == nullptr) return;
    // The action is read once with load(). The memos are rebuilt in the new language from the
    // state's data, and with no action recorded they are left as they are.
    switch (FOBD->LastErrorCodesAction.load()) {
    case obdUI_ACTION_READ_TROUBLE_CODES:
        DisplayOBDTroubleCodesTable();
        DisplayOBDFreezeFrameTable();
        break;
    case obdUI_ACTION_CLEAR_TROUBLE_CODES:
        DisplayOBDClearErrorsInfo();
        break;
    default:
        break;
    }
}

bool TPageOBDTroubleCodes::SettingsAction(TSettingsButton button, bool perform) {
    // Only Read, Write and Standard are answered. With perform false it just reports that it
    // handles them, and without a logic or module it claims the button but does nothing.
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    if (!perform || FLogic == nullptr || FOBD == nullptr) return true;
    const TSectionNames sections{snOBDSettings};
    if (button == sbRead)
        FOBD->ReadConfig(sections);
    else if (button == sbWrite)
        FOBD->WriteConfig(sections);
    else
        FLogic->SetStandardSettings(sections);
    return true;
}

void TPageOBDTroubleCodes::UpdateUI(bool pageActive) {
    if (!pageActive || FLogic == nullptr || FOBD == nullptr) return;
    // The OBD error and settings sections are refreshed from the device state each time the page
    // becomes active; calls made while the page is inactive do nothing.
    FLogic->CopySectionsFromDevState(TSectionNames{snOBDErrors, snOBDSettings},
                                     TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    // With the finished flags cleared, UpdateCyclicValues waits until a read or clear sets them
    // again.
    FOBD->InternalClearErrorsFinished = false;
    FOBD->InternalReadErrorsFinished = false;
    // A result from an earlier visit: shown on the button face until the next read or clear.
    if (FOBD->LastErrorCodesAction != obdUI_ACTION_UNKNOWN) SetMemoColor(QPalette::Button);
}

} // namespace tesk
