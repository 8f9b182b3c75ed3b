/*
 * Builds the corrections map dialog: a type combo over two axis groups, rows and columns, each
 * line a spin box for a raw point and a read-only field for its local value. All bindings use bank
 * 1's variables, and axis edits that pass the ordering check are written to bank 2 as well.
 * Choosing a type in TypeChosen may be refused and, either way, resets both banks' axis spacing; a
 * stored type change reaches TypeChanged, which retitles the axis groups and sets the spin boxes'
 * maximum and step. SettingsAction moves the ranges section to or from the module only when
 * CheckMinReleaseVersion("B") passes.
 */
#include "Pages/DlgMapCorrConfig.h"

#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Pages/core/MapCorrConfigRules.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "ui/QtBoundControl.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Category under which every binding of this dialog is registered and forced in FormShow.
constexpr const char* kCategory = "DlgMapCorrConfig";

} // namespace

TDlgMapCorrConfig::TDlgMapCorrConfig(TLogic& logic, std::function<QAction*(const std::string&)> actions, QWidget* owner)
    : TSettingsDialog(logic, snAppMapCorrsRanges, std::move(actions), owner) {
    setObjectName("DlgMapCorrConfig");
    setWindowTitle(Q(_("Corrections map configuration")));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FPnlDialog = new QWidget(this);
    FPnlDialog->setObjectName("PnlDialog");
    column->addWidget(FPnlDialog, 1);
    auto* dialog = new QGridLayout(FPnlDialog);
    FGrBType = new QGroupBox(Q(_("Corrections map type")), FPnlDialog);
    FGrBType->setObjectName("GrBMapCorrType");
    auto* typeLayout = new QHBoxLayout(FGrBType);
    FCmBType = new QComboBox(FGrBType);
    FCmBType->setObjectName("CmBConfMapCorrType");
    // Combo index is type minus one, as the read callback shows, so the list follows type numbers
    // from 1.
    for (const char* item : MapCorrTypeItems()) FCmBType->addItem(Q(_(item)));
    typeLayout->addWidget(FCmBType);
    dialog->addWidget(FGrBType, 0, 0, 1, 2);
    FGrBRows = BuildAxis(true);
    FGrBColumns = BuildAxis(false);
    dialog->addWidget(FGrBRows, 1, 0);
    dialog->addWidget(FGrBColumns, 1, 1);

    column->addWidget(MakeButtonPanel());

    MakeBindings();
    SetColouredPanels({FPnlDialog, FPnlButtons});
    UpdateControlColors();
}

TDlgMapCorrConfig::~TDlgMapCorrConfig() { FLogic.Bindings().UnbindControls(*TQtBoundControl::For(this)); }

// Makes kTeskMapCorrsSize lines for one axis into FRows or FColumns; the two axes differ only in
// the Row or Col part of their names, such as UpDMapCorrRow3.
QGroupBox* TDlgMapCorrConfig::BuildAxis(bool rows) {
    auto* group = new QGroupBox(FPnlDialog);
    group->setObjectName(rows ? "GrBMapCorrRows" : "GrBMapCorrColumns");
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    const char* kind = rows ? "Row" : "Col";
    for (int k = 1; k <= kTeskMapCorrsSize; ++k) {
        TAxisLine& line = (rows ? FRows : FColumns)[static_cast<size_t>(k - 1)];
        auto* number = new QLabel(QString::number(k), group);
        number->setObjectName(Q(Format("LblMapCorr%s%d", {kind, k})));
        line.upDown = new QSpinBox(group);
        line.upDown->setObjectName(Q(Format("UpDMapCorr%s%d", {kind, k})));
        // Starting range only; TypeChanged resets the maximum and step for each type.
        line.upDown->setRange(0, 50);
        ShowArrowsOnly(line.upDown);
        line.value = new QLineEdit(group);
        line.value->setObjectName(Q(Format("YedMapCorr%s%d", {kind, k})));
        // Read-only: the field shows the local value bound in MakeBindings, never an input.
        line.value->setReadOnly(true);
        line.value->setAlignment(Qt::AlignRight);
        line.value->setFixedWidth(70);
        grid->addWidget(number, k - 1, 0, Qt::AlignRight);
        grid->addWidget(line.upDown, k - 1, 1);
        grid->addWidget(line.value, k - 1, 2);
    }
    return group;
}

// The type variable gets two bindings: read-write on the combo, and read-only on the type group,
// where it drives TypeChanged.
void TDlgMapCorrConfig::MakeBindings() {
    TBindingEngine& engine = FLogic.Bindings();
    TUIStateTesk& ui = FLogic.Setup().Tesk().UIState();
    const TMapCorrs bank1 = ConfigMapCorrsBank1(ui);
    TVariable& type = bank1.CorrsType();
    engine.BindReadWrite(
        type, *TQtBoundControl::For(FCmBType),
        [this, &type](const TVariableChange&) {
            const QSignalBlocker block(FCmBType);
            // Stored type 2 selects combo index 1.
            FCmBType->setCurrentIndex(UserRead([&type] { return type.IntValue(); }) - 1);
        },
        [this](const TVariableChange&) { TypeChosen(); }, "OnChange", kCategory);
    engine.BindReadOnly(
        type, *TQtBoundControl::For(FGrBType),
        [this, &type](const TVariableChange&) { TypeChanged(UserRead([&type] { return type.IntValue(); })); }, kCategory);
    for (bool rows : {true, false})
        for (int i = 0; i < kTeskMapCorrsSize; ++i) {
            const TAxisLine& line = (rows ? FRows : FColumns)[static_cast<size_t>(i)];
            // Rows bind the X ranges and columns the Y ranges of bank 1.
            TVariable& raw = rows ? static_cast<TVariable&>(bank1.GetRangeX(i)) : bank1.GetRangeY(i);
            TVariable& local = rows ? static_cast<TVariable&>(bank1.LocalRangeX(i)) : bank1.LocalRangeY(i);
            QSpinBox* upDown = line.upDown;
            engine.BindReadWrite(
                raw, *TQtBoundControl::For(upDown),
                [upDown, &raw](const TVariableChange&) {
                    const QSignalBlocker block(upDown);
                    upDown->setValue(UserRead([&raw] { return raw.IntValue(); }));
                },
                [this, rows, i](const TVariableChange&) { PointChanged(rows, i); }, "OnChange", kCategory);
            // The derived local value is bound as formatted, read-only text.
            engine.Bind(local, *TQtBoundControl::For(line.value), "Text", {boReadOnly, boFormatted}, {}, kCategory);
        }
}

// Picking the third item gives chosen 3; if MapCorrTypeAccepted refuses it, a warning names that
// item and the combo returns to the stored type's index with signals blocked, so no second choice
// fires.
void TDlgMapCorrConfig::TypeChosen() {
    TModuleTesk& tesk = FLogic.Setup().Tesk();
    TUIStateTesk& ui = tesk.UIState();
    const TMapCorrs bank1 = ConfigMapCorrsBank1(ui);
    const TMapCorrs bank2 = ConfigMapCorrsBank2(ui);
    const int before = UserRead([&] { return bank1.CorrsType().IntValue(); });
    const int chosen = FCmBType->currentIndex() + 1;
    // An incompatible module is treated like offline mode.
    const bool offLine = FLogic.OffLineMode() || !tesk.ModuleCompatible();
    if (MapCorrTypeAccepted(chosen, tesk.CheckMinReleaseVersion("F"), offLine)) {
        UserSetIntValue(bank1.CorrsType(), chosen);
    } else {
        FLogic.CommonServices().WarningMessage(
            MapCorrTypeRefusalText(FCmBType->currentText().toStdString(), tesk.ChooseVersion({"4.0F"})));
        const QSignalBlocker block(FCmBType);
        FCmBType->setCurrentIndex(before - 1);
    }
    // Every choice, a refused one too, sets both banks' axes to the stored type's standard spacing.
    const bool turbo = UserReadInt(ui, "OptionEngineTurbo") != 0;
    for (const TMapCorrs& bank : {bank1, bank2})
        UserWrite(bank.CorrsType(), [&](TVariable&) { bank.UpdateMapCorrsRanges(turbo); });
}

// Types outside 1 to kMapCorrTypes change nothing. Otherwise each axis gets the maximum and step
// of MapCorrUpDownRange for its axis and the stored variant, and the step never drops below 1, so
// an increment of 0 becomes 1.
void TDlgMapCorrConfig::TypeChanged(int type) {
    if (type < 1 || type > kMapCorrTypes) return;
    const TMapCorrGroupCaptions captions = MapCorrGroupCaptions(type);
    FGrBRows->setTitle(Q(_(captions.rows)));
    FGrBColumns->setTitle(Q(_(captions.columns)));
    const TMapCorrs bank1 = ConfigMapCorrsBank1(FLogic.Setup().Tesk().UIState());
    const int variant = UserRead([&] { return bank1.CorrsVariant().IntValue(); });
    const TMapCorrUpDownRange rows = MapCorrUpDownRange(MapCorrsRowAxis(type), variant);
    const TMapCorrUpDownRange columns = MapCorrUpDownRange(MapCorrsColumnAxis(type), variant);
    for (const auto& [lines, range] : {std::pair{&FRows, rows}, std::pair{&FColumns, columns}})
        for (const TAxisLine& line : *lines) {
            // Blocked because lowering the maximum can clamp the value and emit a change that
            // would run PointChanged.
            const QSignalBlocker block(line.upDown);
            line.upDown->setMaximum(range.max);
            line.upDown->setSingleStep(std::max(range.increment, 1));
        }
}

// Copies bank 1's X and Y points, puts the new value in, and checks the axes with
// MapCorrAxesOrdered before writing anything. For rows at index 2 with a stored 10, a refused 40
// beeps and puts the spin box back to 10.
void TDlgMapCorrConfig::PointChanged(bool rows, int index) {
    TUIStateTesk& ui = FLogic.Setup().Tesk().UIState();
    const TMapCorrs bank1 = ConfigMapCorrsBank1(ui);
    const TMapCorrs bank2 = ConfigMapCorrsBank2(ui);
    TVariable& raw = rows ? static_cast<TVariable&>(bank1.GetRangeX(index)) : bank1.GetRangeY(index);
    QSpinBox* upDown = (rows ? FRows : FColumns)[static_cast<size_t>(index)].upDown;
    const int old = UserRead([&] { return raw.IntValue(); });
    const int value = upDown->value();
    std::array<int, kTeskMapCorrsSize> xs{}, ys{};
    UserRead([&] {
        for (int i = 0; i < kTeskMapCorrsSize; ++i) {
            xs[static_cast<size_t>(i)] = bank1.GetRangeX(i).IntValue();
            ys[static_cast<size_t>(i)] = bank1.GetRangeY(i).IntValue();
        }
        return 0;
    });
    (rows ? xs : ys)[static_cast<size_t>(index)] = value;
    if (!MapCorrAxesOrdered(xs, ys)) {
        DoBeep();
        const QSignalBlocker block(upDown);
        upDown->setValue(old);
        return;
    }
    // Bank 1 and then bank 2 take the same point, so both banks' axes stay equal.
    UserSetIntValue(raw, value);
    TVariable& raw2 = rows ? static_cast<TVariable&>(bank2.GetRangeX(index)) : bank2.GetRangeY(index);
    UserSetIntValue(raw2, value);
    // Both banks' local values are recomputed after the raw point changes.
    for (const TMapCorrs& bank : {bank1, bank2})
        UserWrite(raw, [&](TVariable&) { bank.UpdateLocalValues(); });
}

// Uses the Beep hook when one is set, otherwise the application beep.
void TDlgMapCorrConfig::DoBeep() {
    if (Beep)
        Beep();
    else
        QApplication::beep();
}

// The GUI is updated to the hardware before the bindings fire, so the forced events show the
// current state.
void TDlgMapCorrConfig::FormShow() {
    FLogic.UpdateActiveView(*this, true);
    UpdateGUIToHardware();
    FLogic.Bindings().ForceBindingEvents(kCategory);
}

// Buttons other than read, write and standard are not handled. For those three it returns true
// even when the release check fails, and then nothing runs.
bool TDlgMapCorrConfig::SettingsAction(TSettingsButton button, bool perform) {
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    TModuleTesk& tesk = FLogic.Setup().Tesk();
    if (!perform || !tesk.CheckMinReleaseVersion("B")) return true;
    switch (button) {
    case sbRead: tesk.ReadMapCorrsRanges(); break;
    case sbWrite: tesk.WriteMapCorrsRanges(); break;
    case sbStandard: FLogic.SetStandardSettings(TSectionNames{snAppMapCorrsRanges}); break;
    }
    return true;
}

} // namespace tesk
