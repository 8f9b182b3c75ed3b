/*
 * Builds the banks settings dialog for eight injector lines and binds each control both ways to
 * variables of the controller's UI state. The constructor lays out the widgets and keeps pointers
 * to them in eight-slot arrays indexed by injector number minus one. It then calls MakeBindings,
 * which reads those arrays, so the widgets must exist first. Stored values reach the controls
 * through read callbacks that block the controls' signals, while user edits go back through the
 * UserSet helpers on the bound events. FormShow fires every binding of this dialog's category so
 * the controls show current values on opening, and SettingsAction maps the read, write and
 * standard buttons onto the AppBank section.
 */
#include "Pages/DlgBanksConfig.h"

#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Pages/core/BanksConfigRules.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/ControlUtils.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"
#include "Widgets/YEdit.h"
#include "Services/TranslationMark.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Category under which every binding of this dialog is registered; FormShow forces the events of
// this category, so each binding made here uses it.
constexpr const char* kCategory = "DlgBanksConfig";

} // namespace

// Widgets are created and stored before MakeBindings runs, because the binding callbacks capture
// the stored pointers; colouring comes last, once both coloured panels exist.
TDlgBanksConfig::TDlgBanksConfig(TLogic& logic, std::function<QAction*(const std::string&)> actions, QWidget* owner)
    : TSettingsDialog(logic, snAppBank, std::move(actions), owner) {
    setObjectName("DlgBanksConfig");
    setWindowTitle(Tr("Banks Configuration"));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    FPnlDialog = new QWidget(this);
    FPnlDialog->setObjectName("PnlDialog");
    auto* body = new QVBoxLayout(FPnlDialog);
    column->addWidget(FPnlDialog, 1);

    auto* header = new QGroupBox(FPnlDialog);
    header->setObjectName("GrBBanksHeader");
    auto* headerRow = new QGridLayout(header);
    // N_ only marks the captions for translation; Tr translates each one when its label is made.
    const char* heads[] = {N_("Injector"), N_("Bank1"), N_("Bank2"), N_("Correction [%]")};
    for (int c = 0; c < 4; ++c) headerRow->addWidget(new QLabel(Tr(heads[c]), header), 0, c, Qt::AlignCenter);
    headerRow->setColumnStretch(3, 1);
    body->addWidget(header);

    FGrBBanksInjectorsValue = new QGroupBox(FPnlDialog);
    FGrBBanksInjectorsValue->setObjectName("GrBBanksInjectorsValue");
    auto* lines = new QVBoxLayout(FGrBBanksInjectorsValue);
    lines->setSpacing(2);
    // One line per injector: k from 1 to 8 goes into labels and object names, and i = k - 1 is the
    // array slot, so injector 3 lands in slot 2 and is named PnlBanksInj3.
    for (int k = 1; k <= 8; ++k) {
        const auto i = static_cast<size_t>(k - 1);
        auto* line = new QWidget(FGrBBanksInjectorsValue);
        line->setObjectName(QString("PnlBanksInj%1").arg(k));
        auto* row = new QGridLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QString::number(k), line), 0, 0, Qt::AlignCenter);
        auto* radio = new QWidget(line);
        radio->setObjectName(QString("RdGBanksInj%1").arg(k));
        auto* radioRow = new QHBoxLayout(radio);
        radioRow->setContentsMargins(0, 0, 0, 0);
        FBank1[i] = new QRadioButton(radio);
        FBank1[i]->setObjectName(QString("RdBBanksInj%1Bank1").arg(k));
        FBank2[i] = new QRadioButton(radio);
        FBank2[i]->setObjectName(QString("RdBBanksInj%1Bank2").arg(k));
        // Each line has its own button group, so its two radios exclude each other without
        // touching the other lines.
        auto* group = new QButtonGroup(radio);
        group->addButton(FBank1[i], 0);
        group->addButton(FBank2[i], 1);
        radioRow->addWidget(FBank1[i], 1, Qt::AlignCenter);
        radioRow->addWidget(FBank2[i], 1, Qt::AlignCenter);
        row->addWidget(radio, 0, 1, 1, 2);
        FCorrection[i] = new QSpinBox(line);
        FCorrection[i]->setObjectName(QString("UpDBanksCorrsInj%1").arg(k));
        // Per-injector correction spans -99 to 99, the header's Correction [%] column.
        FCorrection[i]->setRange(-99, 99);
        FCorrection[i]->setAlignment(Qt::AlignRight);
        row->addWidget(FCorrection[i], 0, 3);
        for (int c = 0; c < 4; ++c) row->setColumnStretch(c, 1);
        // ShowLines later shows or hides these line panels by active cylinder.
        FPnlBanksInj[i] = line;
        lines->addWidget(line);
    }
    body->addWidget(FGrBBanksInjectorsValue);

    auto* bank2 = new QGroupBox(Tr(" Correction for bank 2 "), FPnlDialog);
    bank2->setObjectName("GrBBank2Correction");
    auto* bank2Row = new QHBoxLayout(bank2);
    FUpDBank2CorrMult = new QSpinBox(bank2);
    FUpDBank2CorrMult->setObjectName("UpDBank2CorrMult");
    FUpDBank2CorrMult->setRange(-99, 99);
    bank2Row->addWidget(FUpDBank2CorrMult);
    bank2Row->addWidget(new QLabel("[%]", bank2));
    bank2Row->addWidget(new QLabel("+", bank2));
    // The offset is a float text field rather than a spin box, so MakeBindings parses and rewrites
    // its text through the BanksConfigRules helpers.
    FYedBank2CorrOffset = new TYEdit(bank2);
    FYedBank2CorrOffset->setObjectName("YedBank2CorrOffset");
    FYedBank2CorrOffset->SetEditCharsType(TYCharsType::etFloat);
    FYedBank2CorrOffset->SetButtonActive(false);
    FYedBank2CorrOffset->setMaximumWidth(80);
    bank2Row->addWidget(FYedBank2CorrOffset);
    bank2Row->addWidget(new QLabel("[ms]", bank2));
    bank2Row->addStretch(1);
    body->addWidget(bank2);

    column->addWidget(MakeButtonPanel());

    MakeBindings();
    SetColouredPanels({FPnlDialog, FPnlButtons});
    UpdateControlColors();
}

// Unbinds the controls registered for this dialog before its child widgets are destroyed, since
// the binding callbacks hold raw pointers to them.
TDlgBanksConfig::~TDlgBanksConfig() { FLogic.Bindings().UnbindControls(*TQtBoundControl::For(this)); }

// Binds the eight bank choices, the eight corrections, the cylinder count and the two bank 2
// correction fields to UI-state variables.
void TDlgBanksConfig::MakeBindings() {
    TBindingEngine& engine = FLogic.Bindings();
    TUIStateTesk& ui = FLogic.Setup().Tesk().UIState();
    for (int k = 1; k <= 8; ++k) {
        const auto i = static_cast<size_t>(k - 1);
        // The bit is true when injector k belongs to bank 2 and false for bank 1, as the read
        // callback below shows.
        TBoolByteVariable* bit = &ui.GetOptionBank2Injector(k);
        QRadioButton* one = FBank1[i];
        QRadioButton* two = FBank2[i];
        // Either button of the pair writes the bank; the variable sets both without a click.
        for (QRadioButton* button : {one, two})
            engine.BindReadWrite(
                *bit, *TQtBoundControl::For(button),
                [one, two, bit](const TVariableChange&) {
                    // Both radios are blocked while the stored value checks one of them, so
                    // showing a value sends nothing back through the pair's signals.
                    const QSignalBlocker b1(one), b2(two);
                    (bit->Enabled() ? two : one)->setChecked(true);
                },
                [two, bit](const TVariableChange&) { UserSetEnabled(*bit, two->isChecked()); }, "OnClick", kCategory);
    }
    // Each injector's correction is the variable ConfigInjectorCorrection followed by its number,
    // 1 to 8; the callbacks keep a reference to it.
    for (int k = 1; k <= 8; ++k) {
        QSpinBox* spin = FCorrection[static_cast<size_t>(k - 1)];
        TVariable& v = ui.Var("ConfigInjectorCorrection" + std::to_string(k));
        engine.BindReadWrite(
            v, *TQtBoundControl::For(spin),
            [spin, &v](const TVariableChange&) {
                // Blocked so that setting the stored value does not raise OnChange and write it
                // straight back.
                const QSignalBlocker block(spin);
                spin->setValue(v.IntValue());
            },
            [spin, &v](const TVariableChange&) { UserSetIntValue(v, spin->value()); }, "OnChange", kCategory);
    }
    // Any change of the cylinder count re-runs ShowLines, which asks the module which cylinders
    // are active.
    engine.BindReadOnly(ui.Var("ConfigCylindersCount"), *TQtBoundControl::For(FGrBBanksInjectorsValue),
                        [this](const TVariableChange&) { ShowLines(); }, kCategory);
    // Bank 2 multiplier: a plain read-write pair, with signals blocked while the stored value is
    // shown.
    TVariable& mult = ui.Var("ConfigBank2CorrMult");
    engine.BindReadWrite(
        mult, *TQtBoundControl::For(FUpDBank2CorrMult),
        [this, &mult](const TVariableChange&) {
            // Same blocking as the corrections: showing the stored value must not count as a user
            // change.
            const QSignalBlocker block(FUpDBank2CorrMult);
            FUpDBank2CorrMult->setValue(mult.IntValue());
        },
        [this, &mult](const TVariableChange&) { UserSetIntValue(mult, FUpDBank2CorrMult->value()); }, "OnChange", kCategory);
    // Bank 2 offset: text-based, so the read side decides whether the field needs rewriting at
    // all.
    TVariable& offset = ui.Var("ConfigBank2CorrOffset");
    engine.BindReadWrite(
        offset, *TQtBoundControl::For(FYedBank2CorrOffset),
        [this, &offset](const TVariableChange&) {
            const std::string text = FYedBank2CorrOffset->text().toStdString();
            // The field is rewritten only when it stands for another value than the stored one
            // (or is empty while the user is elsewhere), and keeps its caret then.
            const bool rewrite =
                text.empty() ? !FYedBank2CorrOffset->hasFocus() : Bank2OffsetNeedsRewrite(text, offset.DoubleValue(), Decimal());
            if (!rewrite) return;
            // The caret is taken before setText replaces the text, and put back only while the
            // field has focus, so a value arriving during typing keeps the user's position.
            const int caret = FYedBank2CorrOffset->cursorPosition();
            const QSignalBlocker block(FYedBank2CorrOffset);
            FYedBank2CorrOffset->setText(QString::fromStdString(Bank2OffsetText(offset.DoubleValue(), Decimal())));
            if (FYedBank2CorrOffset->hasFocus()) FYedBank2CorrOffset->setCursorPosition(caret);
        },
        [this, &offset](const TVariableChange&) {
            // Text that Bank2OffsetFieldValue cannot turn into a value writes nothing, leaving the
            // stored offset as it was while an entry is half typed.
            if (const auto value = Bank2OffsetFieldValue(FYedBank2CorrOffset->text().toStdString(), Decimal()))
                UserSetDoubleValue(offset, *value);
        },
        "OnChange", kCategory);
}

char TDlgBanksConfig::Decimal() const {
    // The field types and shows the separator its filter takes, the user's own.
    const char32_t decimal = FYedBank2CorrOffset->Separators().decimal;
    // Only a separator below 0x80 fits a char; any other falls back to '.', while ',' (0x2C)
    // passes through as itself.
    return decimal < 0x80 ? static_cast<char>(decimal) : '.';
}

// Line k is shown exactly when the module reports cylinder k active; lines of inactive cylinders
// hide.
void TDlgBanksConfig::ShowLines() {
    TModuleTesk& tesk = FLogic.Setup().Tesk();
    for (int k = 1; k <= 8; ++k) FPnlBanksInj[static_cast<size_t>(k - 1)]->setVisible(tesk.IsActiveCylinder(k));
}

// Makes this the active view, then fires all bindings of this category so every control is filled
// from its variable.
void TDlgBanksConfig::FormShow() {
    FLogic.UpdateActiveView(*this, true);
    FLogic.Bindings().ForceBindingEvents(kCategory);
}

// With perform false it only reports which buttons apply: read, write and standard. With perform
// true, read and write transfer the AppBank section and return the module's result, while standard
// resets the section's settings and returns true.
bool TDlgBanksConfig::SettingsAction(TSettingsButton button, bool perform) {
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    if (!perform) return true;
    TModuleTesk& tesk = FLogic.Setup().Tesk();
    switch (button) {
    case sbRead: return tesk.ReadConfiguration({"AppBank"});
    case sbWrite: return tesk.WriteConfiguration({"AppBank"});
    case sbStandard: FLogic.SetStandardSettings(TSectionNames{snAppBank}); return true;
    }
    return false;
}

} // namespace tesk
