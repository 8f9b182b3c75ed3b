/*
 * Builds the readings column of the main window: a communication-speed strip, a status panel
 * embedded from another panel, an eight-cylinder gas/petrol switch bar, and a scroll box of
 * reading groups made from a catalogue of group definitions. PrepareReadingsPanel runs once. Each
 * definition goes to one layout builder, which creates frames, labels and bars and records them in
 * a TReadingsGroup's FReadings. Bind then ties those widgets to variables through the binding
 * engine, so each variable change rewrites text, colour and hint. TReadingsGroup handles
 * collapsing from its header and the double-click switch between its own values and its
 * sub-groups. Custom slots take their widgets from a hidden recorder panel, and UpdateCyclicValues
 * refreshes them on every tick.
 */
#include "Teskapp/ReadingsPanel.h"

#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Model/VariableList.h"
#include "Model/Variables.h"
#include "Recorder/DataRecorder.h"
#include "Services/Translation.h"
#include "Application/ui/QtFormFactory.h"
#include "Teskapp/DriverPanel.h"
#include "Teskapp/FeaturesPanel.h"
#include "Teskapp/InjectionBar.h"
#include "Teskapp/PanelStyler.h"
#include "Teskapp/core/LockedReader.h"
#include "Teskapp/core/StatusRules.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/core/ControlLayout.h"
#include "ui/CtlRecorderPanel.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

namespace tesk {

namespace {

constexpr TReadingsColor kYellow = Rgb(0xFFFF00);
constexpr TReadingsColor kPetrolCaption = Rgb(0xFF0000);
constexpr TReadingsColor kGasCaption = Rgb(0x008000);
constexpr TReadingsColor kReadingsBack = Rgb(0xE9F1FA);
constexpr TReadingsColor kRowsPanel = Rgb(0xC0C0C0);
// Dynamic property names that the event filters read. A true readingsToggle makes a double click
// switch the group's view. readingsSlot holds a custom slot's channel number, so a press on any of
// its widgets can find the slot.
constexpr const char* kToggleProperty = "readingsToggle";
constexpr const char* kSlotProperty = "readingsSlot";

// Dereferences the adapter that TQtBoundControl returns for a Qt object; every Bind, BindReadOnly,
// Unbind and UnbindControls call in this file passes a widget in this form.
IBoundControl& For(QObject* o) { return *TQtBoundControl::For(o); }

// Writes only what differs, so a tick that changes nothing repaints nothing.
void PaintRole(QWidget* w, QPalette::ColorRole role, TReadingsColor color) {
    const QColor q = ToQColor(color);
    // One look at the palette: resolving it asks for the window's active state.
    QPalette p = w->palette();
    if (p.color(role) == q) return;
    p.setColor(role, q);
    w->setPalette(p);
}

// An empty colour turns autofill off, so the widget shows the fill of whatever lies beneath it. A
// colour is written to the Window role first and autofill is then turned on. A null widget is
// ignored, because group fields such as FMasterHeaderPanel may never have been set.
void PaintBackground(QWidget* w, std::optional<TReadingsColor> color) {
    if (!w) return;
    if (!color) {
        if (w->autoFillBackground()) w->setAutoFillBackground(false);
        return;
    }
    PaintRole(w, QPalette::Window, *color);
    if (!w->autoFillBackground()) w->setAutoFillBackground(true);
}

void PaintFont(QWidget* w, TReadingsColor color) {
    if (w) PaintRole(w, QPalette::WindowText, color);
}

// Like SetHint below, it writes only a changed string, so a tick that repeats the same text leaves
// the label alone.
void SetText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void SetHint(QWidget* w, const QString& hint) {
    if (w->toolTip() != hint) w->setToolTip(hint);
}

QFrame* NewPanel(QWidget* parent, const std::string& name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(Q(name));
    return panel;
}

// Shared setup for plain and value labels: pixel size, weight, alignment and the shrinkable width
// policy. It returns the label so that callers can create and configure it in one expression.
QLabel* SetUpLabel(QLabel* label, const std::string& name, int pixelSize, bool bold, Qt::Alignment align) {
    label->setObjectName(Q(name));
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    label->setAlignment(align);
    // Long texts are cut rather than widening the column past the window's readings width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    return label;
}

QLabel* NewLabel(QWidget* parent, const std::string& name, int pixelSize, bool bold,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    return SetUpLabel(new QLabel(parent), name, pixelSize, bold, align);
}

// A value label paints, under its text, what its cell shows there: its own colour when it has
// one, else the colour of the nearest panel under it that fills its background. Being opaque, a
// new value repaints the label alone instead of every panel below it as well.
class TValueLabel : public QLabel {
public:
    explicit TValueLabel(QWidget* parent) : QLabel(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The painter is scoped to this block so it is closed before QLabel::paintEvent opens
            // its own painter on the same widget.
            QPainter p(this);
            // If the label fills its own background, the loop stops at once and the fill uses the
            // label's own Window brush.
            const QWidget* under = this;
            QPoint offset;
            // Read at paint time, so it follows every colour switch of the cell and its panels.
            while (!under->autoFillBackground() && !under->isWindow() && under->parentWidget()) {
                offset += under->pos();
                under = under->parentWidget();
            }
            // As the panel fills itself: a gradient or texture spans the panel's whole rectangle.
            p.translate(-offset);
            // The painter clips to this label, so only the part of the panel's rectangle that lies
            // under the label is actually drawn.
            p.fillRect(under->rect(), under->palette().brush(under->backgroundRole()));
        }
        QLabel::paintEvent(event);
    }
};

QLabel* NewValueLabel(QWidget* parent, const std::string& name, int pixelSize) {
    return SetUpLabel(new TValueLabel(parent), name, pixelSize, true, Qt::AlignCenter);
}

// A column header whose text shrinks until it fits its column, so a long translation
// (" Κινητήρας") shows whole instead of losing its end.
class TFitLabel : public QLabel {
public:
    TFitLabel(QWidget* parent, int pixelSize) : QLabel(parent), FPixelSize(pixelSize) {}
    // Called again whenever the text or the width changes.
    void Fit() {
        const int room = contentsRect().width();
        if (room <= 1) return; // not laid out yet
        QFont f = font();
        const auto size = static_cast<int>(FitTextSize(FPixelSize, 6, 1, room, [&](double px) {
            QFont at = f;
            at.setPixelSize(static_cast<int>(px));
            return QFontMetrics(at).horizontalAdvance(text());
        }));
        // An unchanged size returns before setFont, which would otherwise start a relayout and
        // could come back here through resizeEvent.
        if (f.pixelSize() == size) return;
        f.setPixelSize(size);
        setFont(f);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        Fit();
    }

private:
    int FPixelSize;
};

// Any object that is not a TFitLabel passes through untouched, so Text and RetranslateUI can call
// this for every registered label, button or action.
void FitText(QObject* object) {
    if (auto* label = dynamic_cast<TFitLabel*>(object)) label->Fit();
}

QLabel* NewFitLabel(QWidget* parent, const std::string& name, int pixelSize,
                    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new TFitLabel(parent, pixelSize);
    label->setObjectName(Q(name));
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(align);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    return label;
}

// Keeps a value label exactly on its host's contents, outside any layout. A label whose minimum
// and maximum sizes are equal changes its text without laying the window out again, which on
// every poll would re-measure the labels up the whole readings column.
class TSteadyValue : public QObject {
public:
    // Parented to the label, so the filter is deleted with the label. It sizes the label at once
    // and again after every resize of the host.
    TSteadyValue(QWidget* host, QLabel* label) : QObject(label), FLabel(label) {
        host->setMinimumWidth(1);
        host->installEventFilter(this);
        Fit(host);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) Fit(static_cast<QWidget*>(watched));
        // Returns false so that the host still handles its own resize after the label is fitted.
        return false;
    }

private:
    void Fit(const QWidget* host) {
        const QRect room = host->contentsRect();
        FLabel->setFixedSize(room.size());
        FLabel->move(room.topLeft());
    }
    QLabel* FLabel;
};

// The label alone fills the cell, which lays out nothing else.
void HoldValue(QWidget* cell, QLabel* label) { new TSteadyValue(cell, label); }

// A host for a value label that shares a row: it takes the label's place in the row.
QWidget* ValueSlot(QWidget* parent, const std::string& name, QLabel* label) {
    // The slot takes part in the row's layout with an Ignored width, so the row decides its width.
    // The label is a child of the slot outside any layout and is only kept on the slot's contents.
    auto* slot = new QWidget(parent);
    slot->setObjectName(Q(name));
    slot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setParent(slot);
    HoldValue(slot, label);
    return slot;
}

// A row gets horizontal margins only and no spacing. Column below applies its margin on all four
// sides.
QHBoxLayout* Row(QWidget* w, int margin = 0) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(margin, 0, margin, 0);
    l->setSpacing(0);
    return l;
}

QVBoxLayout* Column(QWidget* w, int margin = 0) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(0);
    return l;
}

// Prefers the variable's DblHint when it is not empty and falls back to its VarHint. Example: a
// variable with an empty DblHint is bound with boVarHint.
TBindOptions HintOption(const TVariable& v) {
    return {boReadOnly, v.DblHint().empty() ? boVarHint : boDblHint};
}

// Signals are blocked while the state is applied, so setting the checked state from a variable
// emits no toggled signal. The tooltip and enabled state change only when they differ.
void ApplyLook(QToolButton* button, const TButtonLook& look) {
    QSignalBlocker block(button);
    if (button->isChecked() != look.Down) button->setChecked(look.Down);
    SetHint(button, Q(look.Hint));
    if (button->isEnabled() != look.Enabled) button->setEnabled(look.Enabled);
}

// The value label of a plain reading: the variable's text on its colour, or on the cell's.
TVariableChangeEvent ShowValue(QLabel* label) {
    // Only this handler writes the label's text.
    return [label, shown = TWrittenText()](const TVariableChange& c) mutable {
        const TReadingValue r = ReadReading(*c.Variable);
        shown.Write(label, r.Text);
        PaintBackground(label, r.Color);
    };
}

// A cell painted by its variable's colour, else by the fallback.
TVariableChangeEvent PaintCell(QWidget* cell, TReadingsColor fallback) {
    // The variables lock is held only while the colour is read. The palette is written after the
    // lock is released. A reading without a colour falls back to the colour passed in.
    return [cell, fallback](const TVariableChange& c) {
        // The colour alone: the value's text is not needed here.
        std::optional<TReadingsColor> color;
        {
            TVariablesLockGuard lock(VariablesLock());
            color = ReadingColor(*c.Variable);
        }
        PaintBackground(cell, color.value_or(fallback));
    };
}

} // namespace

// ================================================================ group

TReadingsGroup::TReadingsGroup(TReadingsGroupDef def, TBindingEngine& engine)
    : FDef(std::move(def)), FEngine(engine), FSchema(ReadingsSchema(FDef.Schema)) {
    // The object name comes from the definition's Name, which Group() also matches on.
    setObjectName(Q(FDef.Name));
}

// A group whose builder never made an outer panel has nothing bound. Otherwise the bindings made
// through the outer panel go first through UnbindControls and then through Unbind of the panel
// itself.
TReadingsGroup::~TReadingsGroup() {
    if (!FParentPanel) return;
    FEngine.UnbindControls(For(FParentPanel));
    FEngine.Unbind(For(FParentPanel));
}

// The flag is stored even before a panel exists. The widget follows only once FParentPanel is set.
void TReadingsGroup::Show(bool show) {
    FVisible = show;
    if (FParentPanel) FParentPanel->setVisible(show);
}

// A group that currently shows its sub-groups collapses or expands their panels and, recursively,
// their own contents. Any other group shows or hides the widgets in FHidable. The arrow is
// refreshed after FExpand changes.
void TReadingsGroup::Expand(bool expand) {
    if (!FSubGroups.empty() && !FUseMain) {
        for (TReadingsGroup* sub : FSubGroups) {
            sub->FParentPanel->setVisible(expand);
            sub->Expand(expand);
        }
    } else {
        for (QWidget* w : FHidable) w->setVisible(expand);
    }
    FExpand = expand;
    RefreshGlyph();
}

// Order matters for bar readings: the header label first gets the schema's font colour and then
// the reading's own colour, so a petrol caption keeps kPetrolCaption and a gas caption keeps
// kGasCaption.
void TReadingsGroup::SetColorSchema(const TReadingsColorSchema& s) {
    FSchema = s;
    PaintBackground(FMasterHeaderPanel, s.HeaderPanelColor);
    PaintFont(FMasterHeaderLabel, s.HeaderLabelFontColor);
    for (QWidget* w : FDescPanels) PaintBackground(w, s.DescPanelColor);
    for (QLabel* l : FDescLabels) PaintFont(l, s.DescLabelFontColor);
    for (TReadingsInfo& r : FReadings) {
        PaintBackground(r.HeaderPanel, s.HeaderPanelColor);
        PaintFont(r.HeaderLabel, s.HeaderLabelFontColor);
        PaintBackground(r.ValuePanel, s.ValuePanelColor);
        PaintFont(r.ValueLabel, s.ValueLabelFontColor);
        if (r.Bar) {
            r.Bar->SetColor(ToQColor(r.Color));
            PaintFont(r.HeaderLabel, r.Color);
        }
    }
}

// Null and already registered widgets are skipped, so each header control gets one pointing-hand
// cursor, one event filter and one entry in FHeaderControls.
void TReadingsGroup::MakeHeaderControl(QWidget* control) {
    if (!control || std::find(FHeaderControls.begin(), FHeaderControls.end(), control) != FHeaderControls.end()) return;
    control->setCursor(Qt::PointingHandCursor);
    control->installEventFilter(this);
    FHeaderControls.push_back(control);
}

// A group with nothing to collapse gets no header handling and no expand button. For a container,
// FHidable is still empty when Bind calls this, so BuildGroup calls it again when the first nested
// group arrives.
void TReadingsGroup::WireControls() {
    if (FHidable.empty()) return;
    MakeHeaderControl(FMasterHeaderLabel);
    // FSpeedButtonParent is set only by untitled column and table groups, to their last column
    // header. Every other group puts the button on its master header panel. Without either, no
    // button is made.
    QWidget* parent = FSpeedButtonParent ? FSpeedButtonParent : FMasterHeaderPanel;
    if (parent) {
        FSpeedButtonExpand = new QToolButton(parent);
        FSpeedButtonExpand->setObjectName(Q("SpBExpand_" + FDef.Name));
        FSpeedButtonExpand->setAutoRaise(true);
        FSpeedButtonExpand->setFixedWidth(11);
        FSpeedButtonExpand->setFocusPolicy(Qt::NoFocus);
        if (parent->layout()) parent->layout()->addWidget(FSpeedButtonExpand);
        MakeHeaderControl(FSpeedButtonExpand);
    }
    // The reading headers also toggle the group unless it has a master header label and no
    // description panels. Example: a titled Columns group skips them; an untitled Columns group
    // has no master label and wires them; an untitled Table has the corner label and description
    // panels and wires them.
    if (!(FMasterHeaderLabel && FDescPanels.empty()))
        for (TReadingsInfo& r : FReadings)
            if (r.WireHeaders) {
                MakeHeaderControl(r.HeaderPanel);
                MakeHeaderControl(r.HeaderLabel);
            }
}

// Only widgets that exist at the time of the call are marked. The master header, its label and the
// expand button are left out, so their clicks still collapse the group and never switch its view.
void TReadingsGroup::WireDoubleClicks(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w == FMasterHeaderPanel || w == FMasterHeaderLabel || w == FSpeedButtonExpand) continue;
        w->setProperty(kToggleProperty, true);
        w->installEventFilter(this);
    }
    root->setProperty(kToggleProperty, true);
    root->installEventFilter(this);
}

// The last index is cached in the dynamic property "glyph". The isValid check makes the first call
// always set the arrow, because toInt of a missing property gives 0. The arrow points up while
// expanded and down while collapsed.
void TReadingsGroup::RefreshGlyph() {
    if (!FSpeedButtonExpand) return;
    const int glyph = GlyphIndex();
    if (FSpeedButtonExpand->property("glyph").toInt() == glyph && FSpeedButtonExpand->property("glyph").isValid()) return;
    FSpeedButtonExpand->setProperty("glyph", glyph);
    FSpeedButtonExpand->setArrowType(FExpand ? Qt::UpArrow : Qt::DownArrow);
}

// Enter and Leave on header controls track hovering for the glyph. A left-button release on a
// header control toggles expansion and is consumed. A double click on any widget marked with
// readingsToggle switches the view and is also consumed.
bool TReadingsGroup::eventFilter(QObject* watched, QEvent* event) {
    const bool header = std::find(FHeaderControls.begin(), FHeaderControls.end(), watched) != FHeaderControls.end();
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        if (header) {
            FMouseInHeader = event->type() == QEvent::Enter;
            RefreshGlyph();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (header && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Expand(!FExpand);
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched->property(kToggleProperty).toBool()) {
            ToggleView();
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

// The sub-group's panel must already exist: its widgets are marked at this point, so that a double
// click on them also switches this group's view.
void TReadingsGroup::AddSubGroup(TReadingsGroup* group) {
    FSubGroups.push_back(group);
    WireDoubleClicks(group->FParentPanel);
}

// A group without sub-groups has nothing to switch to. The values panel and the sub-group panels
// alternate, and each is shown only while the group is expanded. The forced row update then hides
// the bars of inactive cylinders in the view that has just appeared.
void TReadingsGroup::ToggleView() {
    if (FSubGroups.empty()) return;
    FUseMain = !FUseMain;
    if (FValuesPanel) FValuesPanel->setVisible(FUseMain && FExpand);
    for (TReadingsGroup* sub : FSubGroups) sub->FParentPanel->setVisible(!FUseMain && FExpand);
    if (FCylinderCount) UpdateRows(ReadReading(*FCylinderCount).Int, true);
}

// Nothing happens when ActiveCylinderRows gives no answer or one whose size differs from the
// number of rows.
void TReadingsGroup::UpdateRows(int cylinderCount, bool force) {
    const auto active = ActiveCylinderRows(cylinderCount);
    if (!active || FRows.size() != active->size()) return;
    bool differs = force;
    // A row disagrees when it is hidden and should be shown, or shown and should be hidden;
    // isHidden() == active[n] tests exactly that. Example: row 5 is hidden and active[4] is true,
    // so every row is set again.
    for (size_t n = 0; n < FRows.size(); ++n) differs = differs || FRows[n]->isHidden() == (*active)[n];
    if (differs)
        for (size_t n = 0; n < FRows.size(); ++n) FRows[n]->setVisible((*active)[n]);
    // Sub-group bars are matched by cylinder Number. Bars numbered outside 1 to 8 are left as they
    // are. A bar's visibility changes only when it differs from its row.
    for (TReadingsGroup* sub : FSubGroups)
        for (TReadingsInfo& r : sub->FReadings)
            if (r.Bar && r.Number >= 1 && r.Number <= 8) {
                const bool shown = (*active)[static_cast<size_t>(r.Number - 1)];
                if (r.Bar->isHidden() == shown) r.Bar->setVisible(shown);
            }
}

// ================================================================ panel

TCtlReadingsPanel2::TCtlReadingsPanel2(TBindingEngine& engine, const TVariableList& ui, TDataRecorder& recorder,
                                       TActionLookup actions, TReadingsPanelHost host, QWidget* parent)
    : QWidget(parent), FEngine(engine), FUI(ui), FRecorder(recorder), FActions(std::move(actions)),
      FHost(std::move(host)) {
    // The panel and everything built under it use a bold font unless a child sets its own.
    setObjectName("CtlReadingsPanel2");
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // The features panel and the status panel are created hidden. Only the sub-panels passed to
    // EmbedFormPanel appear in this column.
    FFeaturesPanel = new TCtlFeaturesPanel(engine, ui, FActions, this);
    FFeaturesPanel->hide();
    FStatusPanel = new TCtlStatusPanel(engine, ui, FActions, this, FHost.Logic);
    FStatusPanel->hide();

    FPnlReadings = new QWidget(this);
    FPnlReadings->setObjectName("PnlReadings");
    FPnlReadings->setFont(bold);
    auto* main = new QWidget(FPnlReadings);
    main->setObjectName("MainPanelReadings");
    Column(FPnlReadings)->addWidget(main);
    auto* mainRow = Row(main);
    EmbedFormPanel(FHost.Logic, main, FFeaturesPanel->MainPnlFeatures(), true);
    auto* back = NewPanel(main, "MainPanelReadingsBack");
    PaintBackground(back, kReadingsBack);
    mainRow->addWidget(back, 1);
    auto* column = Column(back);

    // Two lines: the caption, then the speed and its button, so both fit the column's width.
    FBaudRate = NewPanel(back, "MainAdvPanelBaudRate");
    auto* baudLines = Column(FBaudRate, 1);
    auto* desc = NewLabel(FBaudRate, "LblBaudRateDesc", 11, true, Qt::AlignCenter);
    Text(desc, [] { return Translate("Communication speed:"); });
    FLblBaudRateStatus = NewLabel(FBaudRate, "LblBaudRateStatus", 11, true, Qt::AlignCenter);
    FLblBaudRateStatus->setText("STANDARD");
    // The fixed width keeps the FAST button in place when the status text changes length.
    FLblBaudRateStatus->setFixedWidth(80);
    FLblBaudRateStatus->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QAction* fast = FActions ? FActions("ActDeviceFastCommunication") : nullptr;
    auto* fastButton = new QPushButton(FBaudRate);
    fastButton->setObjectName("BtnActDeviceBaudRate");
    Text(fastButton, [] { return Translate("FAST"); });
    fastButton->setFocusPolicy(Qt::NoFocus);
    baudLines->addWidget(desc);
    auto* baudRow = new QHBoxLayout;
    baudRow->setSpacing(4);
    baudRow->addStretch(1);
    baudRow->addWidget(FLblBaudRateStatus);
    baudRow->addWidget(fastButton);
    baudRow->addStretch(1);
    baudLines->addLayout(baudRow);
    FBaudRate->hide();
    column->addWidget(FBaudRate);
    // Without the action, or with a standalone adapter, the button stays unconnected and the strip
    // stays hidden.
    if (fast && !FHost.AdapterStandalone) {
        connect(fastButton, &QPushButton::clicked, fast, &QAction::trigger);
        // Mirrors the action's visibility, enabled state and tooltip. It runs once now and again
        // on every changed signal of the action.
        auto follow = [this, fast, fastButton] {
            FBaudRate->setVisible(fast->isVisible());
            fastButton->setEnabled(fast->isEnabled());
            fastButton->setToolTip(fast->toolTip());
        };
        connect(fast, &QAction::changed, this, follow);
        follow();
    }
    if (TVariable* rate = FUI.FindVariable("LocalBaudRate"))
        FEngine.BindReadOnly(*rate, For(FLblBaudRateStatus), [this](const TVariableChange& c) {
            std::string hint;
            {
                TVariablesLockGuard lock(VariablesLock());
                hint = c.Variable->VarHint();
            }
            const TReadingValue r = ReadReading(*c.Variable);
            SetText(FLblBaudRateStatus, Q(r.Text));
            SetHint(FLblBaudRateStatus, Q(hint));
            PaintBackground(FLblBaudRateStatus, r.Color);
        });

    EmbedFormPanel(FHost.Logic, back, FStatusPanel->MainPanelSwitch(), true);
    // findChild searches all descendants by object name. The pointer may be null, and
    // UpdateCyclicValues skips a null panel.
    FSystemStatePanel = FStatusPanel->MainPanelSwitch()->findChild<QWidget*>("MainPanelSystemState");

    FCylSwitch = NewPanel(back, "MainAdvPanelCylSwitch");
    auto* cylRow = Row(FCylSwitch, 1);
    FGasValve = new QToolButton(FCylSwitch);
    FGasValve->setObjectName("SpBGasValve");
    FGasValve->setCheckable(true);
    FGasValve->setText("V");
    cylRow->addWidget(FGasValve);
    for (int n = 1; n <= 8; ++n) {
        auto* b = new QToolButton(FCylSwitch);
        b->setObjectName(QString("SpBGasEmulatorMask%1").arg(n));
        b->setCheckable(true);
        b->setChecked(true);
        b->setText(QString::number(n));
        b->setToolTip(QString::number(n));
        // An Ignored width with a minimum of 12 and stretch 1 lets the eight buttons share the
        // bar's width equally instead of keeping their size hints.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setMinimumWidth(12);
        FCylButtons[static_cast<size_t>(n - 1)] = b;
        cylRow->addWidget(b, 1);
    }
    // An invisible label that exists only as the bound control for the cylinder-count variable in
    // BuildCylSwitch.
    FCylCountHelper = new QLabel(FCylSwitch);
    FCylCountHelper->setObjectName("LblCylindersCountHelper");
    FCylCountHelper->hide();
    FPopMnCylSwitch = new QMenu(this);
    FPopMnCylSwitch->setObjectName("PopMnPanelCylSwitch");
    // Both menu entries only forward the request to the host callback. The buttons change later,
    // when the mask variables change.
    QAction* allGas = FPopMnCylSwitch->addAction(QString());
    Text(allGas, [] { return Translate("Switch all to GAS"); });
    allGas->setObjectName("MnISwitchAllToGas");
    connect(allGas, &QAction::triggered, this, [this] {
        if (FHost.SetAllGasEmulatorState) FHost.SetAllGasEmulatorState(true);
    });
    QAction* allPetrol = FPopMnCylSwitch->addAction(QString());
    Text(allPetrol, [] { return Translate("Switch all to PETROL"); });
    allPetrol->setObjectName("MnISwitchAllToPetrol");
    connect(allPetrol, &QAction::triggered, this, [this] {
        if (FHost.SetAllGasEmulatorState) FHost.SetAllGasEmulatorState(false);
    });
    // The custom-menu signal gives the position in the bar's coordinates, which are mapped to the
    // screen before the menu opens.
    FCylSwitch->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FCylSwitch, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FPopMnCylSwitch->popup(FCylSwitch->mapToGlobal(at)); });
    FCylSwitch->hide();
    column->addWidget(FCylSwitch);

    FScrBReadings = new QScrollArea(back);
    FScrBReadings->setObjectName("ScrBReadings");
    // A resizable widget with the horizontal scroll bar off makes the groups follow the visible
    // width; only vertical scrolling remains.
    FScrBReadings->setWidgetResizable(true);
    FScrBReadings->setFrameShape(QFrame::NoFrame);
    FScrBReadings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent. setWidget reparents it, and from then on the scroll area owns it.
    FPnlReadingsParent = new QWidget;
    FPnlReadingsParent->setObjectName("PnlReadingsParent");
    PaintBackground(FPnlReadingsParent, kReadingsBack);
    FGroupsLayout = Column(FPnlReadingsParent);
    // The trailing stretch keeps the groups at the top. NewOuter inserts each top-level group just
    // before it, at count() - 1.
    FGroupsLayout->addStretch(1);
    FScrBReadings->setWidget(FPnlReadingsParent);
    column->addWidget(FScrBReadings, 1);
}

TCtlReadingsPanel2::~TCtlReadingsPanel2() {
    // The groups unbind their own controls; then whatever else of the panel is bound, also in the
    // part embedded elsewhere, which goes with the panel.
    FReadings.clear();
    // Clearing FReadings first runs each group's destructor while its widgets still exist, so
    // every group unbinds before the remaining bindings are released.
    FEngine.UnbindControls(For(this));
    if (FPnlReadings) {
        FEngine.UnbindControls(For(FPnlReadings));
        // FPnlReadings is checked first, so a panel that has already been destroyed is not deleted
        // again.
        delete FPnlReadings.data();
    }
}

// The text is evaluated once now and written through the "text" property, which labels, buttons
// and actions all have. The function is kept in FTexts so RetranslateUI can evaluate it again.
void TCtlReadingsPanel2::Text(QObject* object, std::function<std::string()> text) {
    object->setProperty("text", Q(text()));
    FitText(object);
    FTexts.emplace_back(object, std::move(text));
}

// Every catalogue name must resolve on the UI side. A missing one throws logic_error and stops the
// build of the panel.
TVariable& TCtlReadingsPanel2::Var(const std::string& fullName) const {
    TVariable* v = FUI.FindVariable(ReadingsShortName(fullName));
    if (!v) throw std::logic_error("Readings panel: no UI-side variable " + fullName);
    return *v;
}

// Linear search that returns the first group with that name, or null.
TReadingsGroup* TCtlReadingsPanel2::Group(const std::string& name) const {
    for (const auto& g : FReadings)
        if (g->Name() == name) return g.get();
    return nullptr;
}

// Groups are held by unique_ptr, so their addresses stay the same as the vector grows. Lambdas
// that capture &g and the pointers in FSlots depend on this.
TReadingsGroup& TCtlReadingsPanel2::NewGroup(const TReadingsGroupDef& def) {
    FReadings.push_back(std::make_unique<TReadingsGroup>(def, FEngine));
    return *FReadings.back();
}

// A sub-group goes into its owner's outer panel, so the owner must already be built. An owner that
// is not found leaves the group at the top level. Top-level groups are inserted above the stretch.
QFrame* TCtlReadingsPanel2::NewOuter(TReadingsGroup& g, const std::string& name) {
    TReadingsGroup* owner = g.FDef.SubGroupOf.empty() ? nullptr : Group(g.FDef.SubGroupOf);
    auto* outer = NewPanel(owner ? owner->FParentPanel.data() : FPnlReadingsParent, name);
    outer->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->setLineWidth(1);
    if (owner)
        owner->FParentPanel->layout()->addWidget(outer);
    else
        FGroupsLayout->insertWidget(FGroupsLayout->count() - 1, outer);
    g.FParentPanel = outer;
    return outer;
}

// Runs only once. The hidden recorder panel is made first because custom slots take their widgets
// from it. FCustomVarIndex restarts at -1, so the first slot gets channel 0.
void TCtlReadingsPanel2::PrepareReadingsPanel(TReadingsBuilderOptions options) {
    if (FPrepared) return;
    FPrepared = true;
    PrepareHiddenRecorderPanel();
    FCustomVarIndex = -1;
    if (options.Contains(rboCylSwitch)) BuildCylSwitch();
    for (const TReadingsGroupDef& def : ReadingsGroupCatalogue(options, FHost.AdapterStandalone)) BuildGroup(def);
    FStatusPanel->PrepareStatusPanel();
    // The slots show their channels' titles from the start.
    if (!FSlots.empty()) FRecorderPanelCustom->RetranslateUI();
    RefreshSlotColors();
}

void TCtlReadingsPanel2::PrepareStandardReadingsPanel(bool allReadings) {
    // false leaves the panel unbuilt.
    if (allReadings) PrepareReadingsPanel(StandardReadingsOptions());
}

void TCtlReadingsPanel2::BuildGroup(const TReadingsGroupDef& def) {
    TReadingsGroup& g = NewGroup(def);
    switch (def.Layout) {
    case TReadingsLayout::SingleRow:
        // def.Variables.at(0) throws when the definition lists no variables. Only a debug row over
        // a bit field gets the bit-cell layout.
        if (TVariable& v = Var(def.Variables.at(0)); def.Schema == TReadingsSchemaId::DebugRow && IsDebugBitField(v))
            BuildBitRow(g, static_cast<TBoolVariable&>(v));
        else
            BuildSingleRow(g);
        if (def.Schema == TReadingsSchemaId::DebugRow) {
            // The variable names are long: name and value share the row, the name cut first.
            const TReadingsInfo& r = g.FReadings.front();
            QWidget* row = r.HeaderLabel->parentWidget();
            r.HeaderLabel->setMinimumWidth(1);
            r.HeaderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            if (auto* line = qobject_cast<QHBoxLayout*>(row->layout())) {
                // With both widths Ignored, extra width is shared 3 to 2. Example: 200 spare
                // pixels give about 120 to the name and 80 to the value.
                line->setStretchFactor(r.HeaderLabel, 3);
                line->setStretchFactor(r.ValueLabel->parentWidget(), 2);
            }
        }
        break;
    case TReadingsLayout::Columns: BuildColumns(g); break;
    case TReadingsLayout::Table: BuildTable(g); break;
    case TReadingsLayout::BarTable: BuildBarTable(g); break;
    case TReadingsLayout::PairedBars: BuildPairedBars(g); break;
    case TReadingsLayout::CustomSlot: BuildCustomSlot(g); return; // its texts come from the hidden panel
    case TReadingsLayout::Container:
    case TReadingsLayout::DebugRows: BuildContainer(g); break;
    }
    // Bind runs after the builder has filled FReadings and every panel the bindings need.
    Bind(g);
    // The owner is looked up by name, so it must come earlier in the catalogue.
    if (TReadingsGroup* owner = def.SubGroupOf.empty() ? nullptr : Group(def.SubGroupOf)) {
        const TReadingsLayout ownerLayout = owner->FDef.Layout;
        if (ownerLayout == TReadingsLayout::Container || ownerLayout == TReadingsLayout::DebugRows) {
            // A nested group collapses with its container; the first one gives it its expand button.
            owner->FHidable.push_back(g.FParentPanel);
            if (owner->FHidable.size() == 1) {
                owner->WireControls();
                owner->RefreshGlyph();
            }
        } else {
            // Any other owner switches between its values and these sub-groups on a double click.
            // They start hidden and get a plain frame.
            g.FParentPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
            g.FParentPanel->hide();
            owner->AddSubGroup(&g);
        }
    }
    // Runs after the container is bound and registered. Each variable becomes its own group that
    // names this container as owner, so NewOuter nests it here.
    if (def.Layout == TReadingsLayout::DebugRows)
        for (const std::string& name : def.Variables) BuildGroup(DebugRowGroup(name, IsDebugBitField(Var(name)), def.Name));
}

// A container has only a master header. Its contents arrive as nested groups.
void TCtlReadingsPanel2::BuildContainer(TReadingsGroup& g) {
    QFrame* outer = NewOuter(g, "PnlMain_" + g.FDef.Name);
    AddMasterHeader(g, outer, Column(outer, 1));
}

// A header row holds the title and the whole value. Below it, one cell per bit of the field is
// shown, and only the cell row collapses.
void TCtlReadingsPanel2::BuildBitRow(TReadingsGroup& g, TBoolVariable& flags) {
    const TReadingsGroupDef& def = g.FDef;
    QFrame* outer = NewOuter(g, "Pnl_Main_" + def.Name);
    auto* column = Column(outer, 1);
    QFrame* head = NewPanel(outer, "MainBoolByteGroup_" + flags.Name());
    head->setFixedHeight(15);
    auto* row = Row(head, 3);
    QLabel* title = NewLabel(head, "Lbl_Header" + flags.Name(), 10, true);
    title->setText(Q(def.Title));
    QLabel* value = NewValueLabel(head, "Lbl_" + def.Name, 13);
    value->setText("0");
    row->addWidget(title);
    row->addWidget(ValueSlot(head, "PnlValue_" + def.Name, value), 1);
    column->addWidget(head);
    QFrame* cells = NewPanel(outer, "PnlBits_" + def.Name);
    auto* cellRow = Row(cells);
    cellRow->setSpacing(1);
    // A cell without a colour of its own keeps the one it was built with.
    const TReadingsColor first = g.FSchema.ValuePanelColor;
    for (TVariable* bit : GetMaskedVariables(flags, true)) {
        QFrame* cell = NewPanel(cells, "PnlVal_" + bit->Name());
        cell->setFixedHeight(14);
        PaintBackground(cell, first);
        QLabel* label = NewValueLabel(cell, "LblVal_" + bit->Name(), 12);
        label->setText("0");
        HoldValue(cell, label);
        cellRow->addWidget(cell, 1);
        // Each bit is bound to its own cell. The description and mask are read under the lock, and
        // DebugBitCellLook turns them, with the bit's state, into the cell's text and hint.
        FEngine.BindReadOnly(*bit, For(cell), [cell, label, first](const TVariableChange& c) {
            std::string description;
            uint32_t mask = 0;
            {
                TVariablesLockGuard lock(VariablesLock());
                description = c.Variable->VarDesc();
                mask = static_cast<TBoolVariable*>(c.Variable)->Mask();
            }
            const TReadingValue r = ReadReading(*c.Variable);
            const TBitCellLook look = DebugBitCellLook(r.Int != 0, description, mask);
            SetText(label, Q(look.Text));
            SetHint(cell, Q(look.Hint));
            PaintBackground(cell, r.Color.value_or(first));
        });
    }
    column->addWidget(cells);
    g.FHidable.push_back(cells);
    FEngine.Bind(flags, For(title), "Hint", {boReadOnly, flags.VarHint().empty() ? boVarDesc : boVarHint});
    // The group's single reading has no value panel, so the default binding sets no panel hint for
    // it.
    g.FReadings.push_back({&flags, head, title, nullptr, value});
}

void TCtlReadingsPanel2::BuildSingleRow(TReadingsGroup& g) {
    const TReadingsGroupDef& def = g.FDef;
    QFrame* outer = NewOuter(g, "Pnl_Main_" + def.Name);
    outer->setFixedHeight(22);
    auto* row = Row(outer, 3);
    // The title keeps a Preferred width, while the value slot takes the remaining row width with
    // stretch 1.
    TVariable& v = Var(def.Variables.at(0));
    QLabel* title = NewLabel(outer, "Lbl_Header" + v.Name(), 11, true);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Text(title, [t = def.Title] { return Translate(t); });
    QLabel* value = NewValueLabel(outer, "Lbl_" + def.Name, 15);
    value->setText("0");
    row->addWidget(title);
    row->addWidget(ValueSlot(outer, "PnlValue_" + def.Name, value), 1);
    FEngine.Bind(v, For(title), "Hint", {boReadOnly, v.VarHint().empty() ? boVarDesc : boVarHint});
    g.FReadings.push_back({&v, outer, title, nullptr, value});
}

// Header of a titled group: a 14-pixel strip with the translated title. It becomes the group's
// master header that WireControls makes clickable.
void TCtlReadingsPanel2::AddMasterHeader(TReadingsGroup& g, QFrame* outer, QVBoxLayout* column) {
    const TReadingsGroupDef& def = g.FDef;
        QFrame* head = NewPanel(outer, "PnlMainHead_" + def.Name);
        head->setFixedHeight(14);
        QLabel* label = NewLabel(head, "LblMainHead_" + def.Name, 10, true);
        Text(label, [t = def.Title] { return Translate(t); });
        Row(head, 2)->addWidget(label, 1);
        g.FMasterHeaderPanel = head;
        g.FMasterHeaderLabel = label;
        column->addWidget(head);
}

// One column per variable, each a header strip over a value cell. Only the value cells collapse.
// The optional master header sits above all columns.
void TCtlReadingsPanel2::BuildColumns(TReadingsGroup& g) {
    const TReadingsGroupDef& def = g.FDef;
    QFrame* outer = NewOuter(g, "PnlMain_" + def.Name);
    auto* column = Column(outer, 1);
    if (!def.Title.empty()) AddMasterHeader(g, outer, column);
    QFrame* line = NewPanel(outer, "PnlVal_" + def.Name);
    auto* cells = Row(line);
    cells->setSpacing(1);
    column->addWidget(line);
    for (size_t k = 0; k < def.Variables.size(); ++k) {
        TVariable& v = Var(def.Variables[k]);
        QFrame* col = NewPanel(line, "PnlCol" + std::to_string(k + 1) + "_" + v.Name());
        auto* stack = Column(col);
        QFrame* head = NewPanel(col, "PnlHeader_" + v.Name());
        head->setFixedHeight(13);
        QLabel* headLabel = NewFitLabel(head, "LblHead" + v.Name(), 10);
        // A column without a text entry gets a default TReadingsText.
        const TReadingsText text = k < def.Columns.size() ? def.Columns[k] : TReadingsText{};
        Text(headLabel, [text] { return ReadingsText(text); });
        Row(head, 2)->addWidget(headLabel, 1);
        QFrame* cell = NewPanel(col, "PnlVal_" + v.Name());
        cell->setFixedHeight(19);
        QLabel* value = NewValueLabel(cell, "LblVal" + v.Name(), 15);
        value->setText("0");
        HoldValue(cell, value);
        stack->addWidget(head);
        stack->addWidget(cell);
        cells->addWidget(col, 1);
        g.FHidable.push_back(cell);
        g.FReadings.push_back({&v, head, headLabel, cell, value});
        // In an untitled group this runs for each column, so the last column's header ends up
        // holding the expand button.
        if (def.Title.empty()) g.FSpeedButtonParent = head;
    }
}

// Variables are read row by row: index r*Cols + c. Example: with Cols 3, row 1 column 2 is
// variable 5. An untitled table gets a corner and column headers in grid row 0, so its values
// start at row 1.
void TCtlReadingsPanel2::BuildTable(TReadingsGroup& g) {
    const TReadingsGroupDef& def = g.FDef;
    QFrame* outer = NewOuter(g, "PnlMain_" + def.Name);
    auto* column = Column(outer, 1);
    const bool titled = !def.Title.empty();
    if (titled) AddMasterHeader(g, outer, column);
    QFrame* table = NewPanel(outer, "PnlVal_" + def.Name);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    column->addWidget(table);
    // One header pair per column, which every reading of that column takes as its header. A titled
    // table has no column headers, so its readings carry null headers.
    std::vector<std::pair<QFrame*, QLabel*>> tops(static_cast<size_t>(def.Cols), {nullptr, nullptr});
    if (!titled) {
        QFrame* corner = NewPanel(table, "PnlHead_" + def.Name);
        corner->setFixedHeight(13);
        QLabel* label = NewFitLabel(corner, "LblHead_" + def.Name, 10);
        Text(label, [t = def.Corner] { return Translate(t); });
        Row(corner, 2)->addWidget(label, 1);
        grid->addWidget(corner, 0, 0);
        g.FMasterHeaderPanel = corner;
        g.FMasterHeaderLabel = label;
        for (int c = 0; c < def.Cols; ++c) {
            const std::string name = "PnlCol" + std::to_string(c + 1) + "_" + def.Name;
            QFrame* top = NewPanel(table, "Head" + name);
            top->setFixedHeight(13);
            QLabel* topLabel = NewFitLabel(top, "LblHead" + name, 10, Qt::AlignCenter);
            const TReadingsText text = static_cast<size_t>(c) < def.Columns.size() ? def.Columns[static_cast<size_t>(c)]
                                                                                   : TReadingsText{};
            Text(topLabel, [text] { return ReadingsText(text); });
            Row(top, 1)->addWidget(topLabel, 1);
            grid->addWidget(top, 0, c + 1);
            tops[static_cast<size_t>(c)] = {top, topLabel};
            g.FSpeedButtonParent = top;
        }
    }
    const int first = titled ? 0 : 1;
    for (int r = 0; r < def.Rows; ++r) {
        TVariable& rowVar = Var(def.Variables.at(static_cast<size_t>(r * def.Cols)));
        QFrame* descCell = NewPanel(table, "PnlDesc" + std::to_string(r + 1) + "_" + def.Name);
        descCell->setFixedHeight(16);
        QLabel* descLabel = NewLabel(descCell, "LblDesc" + std::to_string(r + 1) + "_" + def.Name, 10, true);
        // The row's first variable describes the row. Its DblDesc is used when it is not empty,
        // else its VarDesc, read under the lock.
        Text(descLabel, [&rowVar] {
            TVariablesLockGuard lock(VariablesLock());
            return Translate(rowVar.DblDesc().empty() ? rowVar.VarDesc() : rowVar.DblDesc());
        });
        Row(descCell, 2)->addWidget(descLabel, 1);
        grid->addWidget(descCell, first + r, 0);
        g.FDescPanels.push_back(descCell);
        g.FDescLabels.push_back(descLabel);
        g.FHidable.push_back(descCell);
        for (int c = 0; c < def.Cols; ++c) {
            TVariable& v = Var(def.Variables.at(static_cast<size_t>(r * def.Cols + c)));
            const std::string name =
                "ValueRow_" + std::to_string(r + 1) + "_For_PnlCol" + std::to_string(c + 1) + "_" + def.Name;
            QFrame* cell = NewPanel(table, name);
            cell->setFixedHeight(18);
            QLabel* value = NewValueLabel(cell, "Lbl_" + name, 13);
            value->setText("0");
            HoldValue(cell, value);
            grid->addWidget(cell, first + r, c + 1);
            g.FHidable.push_back(cell);
            const auto& [top, topLabel] = tops[static_cast<size_t>(c)];
            g.FReadings.push_back({&v, top, topLabel, cell, value});
        }
    }
    // The description column gets stretch 5 and each value column 4. Example: with two value
    // columns the width is split 5:4:4.
    grid->setColumnStretch(0, 5);
    for (int c = 1; c <= def.Cols; ++c) grid->setColumnStretch(c, 4);
}

// Builds a grid of thin injection bars with no headers or value labels. Its bars are shown or
// hidden per cylinder by the owning group's UpdateRows.
void TCtlReadingsPanel2::BuildBarTable(TReadingsGroup& g) {
    const TReadingsGroupDef& def = g.FDef;
    QFrame* outer = NewOuter(g, "Pnl_Main_" + def.Name);
    auto* column = Column(outer, 1);
    QFrame* line = NewPanel(outer, "PnlVal_" + def.Name);
    PaintBackground(line, g.FSchema.ValuePanelColor);
    auto* cols = Row(line, 1);
    cols->setSpacing(2);
    column->addWidget(line);
    // Readings are stored by variable index even though bars are created column by column, so
    // FReadings keeps the order of def.Variables.
    g.FReadings.resize(def.Variables.size());
    for (int c = 0; c < def.Cols; ++c) {
        auto* col = NewPanel(line, "PnlBarCol" + std::to_string(c + 1) + "_" + def.Name);
        auto* stack = Column(col);
        stack->setSpacing(1);
        for (int r = 0; r < def.Rows; ++r) {
            const size_t index = static_cast<size_t>(r * def.Cols + c);
            TVariable& v = Var(def.Variables.at(index));
            auto* bar = new TInjectionBar(col);
            bar->setObjectName(Q("Prb_Small_For" + v.Name()));
            bar->setFixedHeight(13);
            bar->SetValuePixelSize(10);
            // An inactive cylinder's bar leaves its cell empty: the others keep their rows.
            QSizePolicy policy = bar->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            bar->setSizePolicy(policy);
            stack->addWidget(bar);
            TReadingsInfo& info = g.FReadings[index];
            info.Variable = &v;
            info.Bar = bar;
            // Number is the one-based variable index. UpdateRows uses it to match bars 1 to 8 to
            // cylinder rows.
            info.Number = static_cast<int>(index) + 1;
            info.Color = def.BarColor;
            info.WireHeaders = false;
        }
        cols->addWidget(col, 1);
    }
}

void TCtlReadingsPanel2::BuildPairedBars(TReadingsGroup& g) {
    const TReadingsGroupDef& def = g.FDef;
    // Eight rows, each with a petrol bar from variables 0 to 7 and a gas bar from variables 8 to
    // 15. Example: cylinder 3 uses index 2 for petrol and 10 for gas. FRows receives the rows in
    // cylinder order.
    QFrame* outer = NewOuter(g, "Pnl_InjectionTimes");
    auto* column = Column(outer, 1);
    QFrame* head = NewPanel(outer, "Pnl_MainHeader_InjectionTimes");
    head->setFixedHeight(14);
    QLabel* title = NewLabel(head, "Lbl_MainHeader_InjectionTimes", 10, true);
    Text(title, [t = def.Title] { return Translate(t); });
    Row(head, 2)->addWidget(title, 1);
    g.FMasterHeaderPanel = head;
    g.FMasterHeaderLabel = title;
    column->addWidget(head);
    QFrame* rows = NewPanel(outer, "Pnl_InjectionRows");
    rows->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    PaintBackground(rows, kRowsPanel);
    auto* rowsColumn = Column(rows, 1);
    column->addWidget(rows);
    g.FValuesPanel = rows;
    g.FDescPanels.push_back(rows);
    g.FHidable.push_back(rows);
    g.FReadings.resize(16);
    for (int n = 1; n <= 8; ++n) {
        QFrame* row = NewPanel(rows, "PnlInjRow_" + std::to_string(n));
        row->setFixedHeight(17);
        auto* cells = Row(row);
        cells->setSpacing(2);
        for (int half = 0; half < 2; ++half) {
            const size_t index = static_cast<size_t>(half * 8 + n - 1);
            TVariable& v = Var(def.Variables.at(index));
            QFrame* cell = NewPanel(row, (half == 0 ? "TbInjector_" : "TgInjector_") + std::to_string(n));
            QLabel* caption = NewLabel(cell, "Lbl_Desc_For" + v.Name(), 11, true);
            caption->setFixedWidth(22);
            caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            // The yellow goes into the palette only. The caption fills with it once the correction
            // binding turns autofill on.
            PaintRole(caption, QPalette::Window, kYellow);
            // Only the petrol caption is registered for translation, because the correction
            // binding rewrites the gas caption.
            if (half == 0)
                Text(caption, [n] { return Translate("P") + std::to_string(n); });
            else
                caption->setText(Q(Translate("G") + std::to_string(n)));
            auto* bar = new TInjectionBar(cell);
            bar->setObjectName(Q("Prb_For" + v.Name()));
            bar->SetValuePixelSize(10);
            auto* l = Row(cell);
            l->addWidget(caption);
            l->addWidget(bar, 1);
            cells->addWidget(cell, 1);
            TReadingsInfo& info = g.FReadings[index];
            info.Variable = &v;
            info.HeaderLabel = caption;
            info.Bar = bar;
            info.Number = n;
            info.Color = half == 0 ? kPetrolCaption : kGasCaption;
            info.WireHeaders = false;
        }
        rowsColumn->addWidget(row);
        g.FRows.push_back(row);
    }
    // The gas caption shows the injector correction of its cylinder, when there is one.
    for (int n = 1; n <= 8; ++n) {
        // gas refers to a variable from FUI, not to an element of FReadings, so the capture by
        // reference stays valid after this loop.
        TVariable& gas = *g.FReadings[static_cast<size_t>(8 + n - 1)].Variable;
        QLabel* caption = g.FReadings[static_cast<size_t>(8 + n - 1)].HeaderLabel;
        FEngine.BindReadOnly(Var("AppBank:ConfigInjectorCorrection" + std::to_string(n)), For(caption),
                             [caption, &gas](const TVariableChange& c) {
                                 std::string desc, text;
                                 bool nonZero = false;
                                 {
                                     TVariablesLockGuard lock(VariablesLock());
                                     desc = gas.VarDesc();
                                     nonZero = c.Variable->DoubleValue() != 0;
                                     text = c.Variable->Formatted();
                                 }
                                 const TCorrectionLook look = CorrectionLabelLook(desc, nonZero, text);
                                 SetText(caption, Q(desc));
                                 if (look.Opaque != caption->autoFillBackground()) caption->setAutoFillBackground(look.Opaque);
                                 // Without a correction the caption has no hint; its bar keeps the
                                 // injection time's.
                                 SetHint(caption, Q(look.Hint));
                             });
    }
    // The count is kept so that ToggleView can rebuild the rows. Its binding keeps rows and bars
    // in step with the configured number of cylinders.
    g.FCylinderCount = &Var("AppBasic:ConfigCylindersCount");
    FEngine.BindReadOnly(*g.FCylinderCount, For(rows), [&g](const TVariableChange& c) {
        g.UpdateRows(ReadReading(*c.Variable).Int, false);
    });
    // A double click anywhere in the block except its header switches between these rows and any
    // sub-group bar tables.
    g.WireDoubleClicks(outer);
}

void TCtlReadingsPanel2::BindBars(TReadingsGroup& g) {
    for (TReadingsInfo& r : g.FReadings) {
        TVariable& v = *r.Variable;
        // A gas caption of the paired rows takes its hint from the correction binding.
        const bool gasCaption = g.FDef.Layout == TReadingsLayout::PairedBars && r.Color == kGasCaption;
        if (r.HeaderLabel && !gasCaption) FEngine.Bind(v, For(r.HeaderLabel), "Hint", HintOption(v));
        // The bar's Position follows the variable's double value; its hint follows HintOption.
        FEngine.Bind(v, For(r.Bar), "Position", {boReadOnly, boDoubleValue});
        FEngine.Bind(v, For(r.Bar), "Hint", HintOption(v));
    }
}

void TCtlReadingsPanel2::Bind(TReadingsGroup& g) {
    const TReadingsGroupDef& def = g.FDef;
    switch (def.Binding) {
    case TReadingsBinding::Bars: BindBars(g); break;
    case TReadingsBinding::AnalogCells:
        for (TReadingsInfo& r : g.FReadings) {
            // Cells without a colour of their own fall back to the InOut schema's value colour.
            // The label shows the formatted value and the cell carries the VarHint.
            const TReadingsColor fallback = ReadingsSchema(TReadingsSchemaId::InOut).ValuePanelColor;
            FEngine.BindReadOnly(*r.Variable, For(r.ValuePanel), PaintCell(r.ValuePanel, fallback));
            FEngine.Bind(*r.Variable, For(r.ValueLabel), "Caption", {boReadOnly, boFormatted});
            FEngine.Bind(*r.Variable, For(r.ValuePanel), "Hint", {boReadOnly, boVarHint});
        }
        break;
    default:
        for (TReadingsInfo& r : g.FReadings) {
            // Text and colour go through ShowValue. Groups without value panels, such as single
            // rows, get no panel hint.
            FEngine.BindReadOnly(*r.Variable, For(r.ValueLabel), ShowValue(r.ValueLabel));
            if (r.ValuePanel) FEngine.Bind(*r.Variable, For(r.ValuePanel), "Hint", {boReadOnly, boVarHint});
        }
        break;
    }
    // Fuel-status groups also paint up to two description panels from the two bank status
    // variables, falling back to the OBD value colour.
    if (def.Binding == TReadingsBinding::FuelStatus) {
        const TReadingsColor fallback = ReadingsSchema(TReadingsSchemaId::OBD).ValuePanelColor;
        const char* status[] = {"OBDReadings:OBDFuelSystemStatusB1", "OBDReadings:OBDFuelSystemStatusB2"};
        for (size_t i = 0; i < 2 && i < g.FDescPanels.size(); ++i)
            FEngine.BindReadOnly(Var(status[i]), For(g.FDescPanels[i]), PaintCell(g.FDescPanels[i], fallback));
    }
    // DescriptionReadingIndex picks the reading whose variable gives each description panel its
    // hint, from the panel's index and the number of readings and panels.
    for (size_t i = 0; i < g.FDescPanels.size(); ++i) {
        TVariable& v = *g.FReadings[DescriptionReadingIndex(i, g.FReadings.size(), g.FDescPanels.size())].Variable;
        FEngine.Bind(v, For(g.FDescPanels[i]), "Hint", {boReadOnly, v.DblDesc().empty() ? boVarHint : boDblHint});
    }
    // The schema is applied only after binding, because the bar colours are written onto widgets
    // that the bindings now own.
    g.SetColorSchema(g.FSchema);
    g.WireControls();
    g.RefreshGlyph();
}

// ---------------------------------------------------------------- cylinder switch bar

void TCtlReadingsPanel2::BuildCylSwitch() {
    FCylSwitch->show();
    TVariable& valve = Var("AppReadings:RealValvePin");
    FEngine.BindReadOnly(valve, For(FGasValve), [this](const TVariableChange& c) {
        // Without a DeviceCompatible callback the buttons are styled as for an incompatible
        // device.
        const bool compatible = FHost.DeviceCompatible && FHost.DeviceCompatible();
        ApplyLook(FGasValve, ValveButtonLook(compatible, ReadReading(*c.Variable).Int));
    });
    for (int n = 1; n <= 8; ++n)
        FEngine.BindReadOnly(Var("AppReadings:RealEmulatorMask" + std::to_string(n)),
                             For(FCylButtons[static_cast<size_t>(n - 1)]),
                             [this](const TVariableChange&) { RefreshCylinderButtons(); });
    FEngine.BindReadOnly(Var("AppBasic:ConfigCylindersCount"), For(FCylCountHelper),
                         [this](const TVariableChange&) { RefreshCylinderButtons(); });
    // A click only asks the controller; the buttons follow the variables, never the click.
    connect(FGasValve, &QToolButton::clicked, this, [this, pin = &valve] {
        SyncCylinderButtons();
        if (FHost.SetGasValveState) FHost.SetGasValveState(ReadReading(*pin).Int >= 1);
    });
    for (int n = 1; n <= 8; ++n)
        connect(FCylButtons[static_cast<size_t>(n - 1)], &QToolButton::clicked, this, [this, n] {
            SyncCylinderButtons();
            if (FHost.SetGasEmulatorState) FHost.SetGasEmulatorState(n);
        });
}

// The eight masks and the cylinder count are read under one lock, so the bar reflects a single
// state. Example: with a count of 4, buttons 5 to 8 are styled as cylinders beyond the count.
void TCtlReadingsPanel2::RefreshCylinderButtons() {
    const bool compatible = FHost.DeviceCompatible && FHost.DeviceCompatible();
    std::array<bool, 8> onGas{};
    int count = 0;
    {
        TLockedReader read(FUI);
        for (int n = 1; n <= 8; ++n) onGas[static_cast<size_t>(n - 1)] = read.Bool("RealEmulatorMask" + std::to_string(n));
        count = read.Int("ConfigCylindersCount");
    }
    for (int n = 1; n <= 8; ++n)
        ApplyLook(FCylButtons[static_cast<size_t>(n - 1)],
                  CylinderButtonLook(n, compatible, onGas[static_cast<size_t>(n - 1)], n <= count));
}

// Restores the valve and every cylinder button to the variables' current state.
void TCtlReadingsPanel2::SyncCylinderButtons() {
    const bool compatible = FHost.DeviceCompatible && FHost.DeviceCompatible();
    int valve = 0;
    {
        TLockedReader read(FUI);
        valve = read.Int("RealValvePin");
    }
    ApplyLook(FGasValve, ValveButtonLook(compatible, valve));
    RefreshCylinderButtons();
}

// ---------------------------------------------------------------- custom slots

void TCtlReadingsPanel2::PrepareHiddenRecorderPanel() {
    // Runs at most once. The panel stays hidden; its value rows supply the widgets and menus of
    // the custom slots.
    if (FRecorderPanelCustom) return;
    FRecorderPanelCustom = new TCtlRecorderPanel(FRecorder, this);
    FRecorderPanelCustom->setObjectName("CtlRecorderPanelCustom");
    FRecorderPanelCustom->hide();
    FRecorderPanelCustom->SetMinMaxMenuVisible(false);
    FRecorderPanelCustom->SetDefaultMenuVisible(false);
    FRecorderPanelCustom->SetVariablesType(RECORDER_ALL_VARIABLES);
    FRecorderPanelCustom->SetVariableLookup([this](const std::string& name) -> const TVariable* {
        return FUI.FindVariable(name);
    });
    FRecorderPanelCustom->SetOfferContext([this] { return FHost.OfferContext ? FHost.OfferContext() : TRecOfferContext{}; });
    FRecorderPanelCustom->SetPanelColors({kValueFontColor, kValueFontColor});
    FRecorderPanelCustom->PrepareValuesPanel(2, false);
}

void TCtlReadingsPanel2::BuildCustomSlot(TReadingsGroup& g) {
    const TReadingsGroupDef& def = g.FDef;
    // Channels are given in build order from 0. A definition beyond the hidden panel's channel
    // count throws logic_error.
    const int channel = ++FCustomVarIndex;
    if (channel >= FRecorderPanelCustom->ValuesCount()) throw std::logic_error("Readings panel: no channel for " + def.Name);
    QFrame* outer = NewOuter(g, "Pnl_Main_" + def.Name);
    outer->setFixedHeight(22);
    auto* row = Row(outer, 3);
    QLabel* title = NewLabel(outer, "Lbl_Header" + def.Name, 11, true);
    title->setFixedWidth(110);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QLabel* value = NewValueLabel(outer, "Lbl_Value" + def.Name, 15);
    TRecRowWidgets& w = FRecorderPanelCustom->Widgets()[static_cast<size_t>(channel)];
    QToolButton* marker = w.ImgMarker;
    // The marker leaves the hidden panel; its menu opens here, at the slot.
    disconnect(marker, &QToolButton::clicked, FRecorderPanelCustom, nullptr);
    row->addWidget(title);
    row->addWidget(ValueSlot(outer, "PnlValue_" + def.Name, value), 1);
    // Adding the marker to this row moves it out of the hidden panel.
    row->addWidget(marker);
    marker->show();
    for (QWidget* c : {static_cast<QWidget*>(outer), static_cast<QWidget*>(value), static_cast<QWidget*>(title),
                       static_cast<QWidget*>(marker)}) {
        c->setCursor(Qt::PointingHandCursor);
        c->setProperty(kSlotProperty, channel);
        c->installEventFilter(this);
    }
    // Points the recorder row at these labels, so the recorder panel's updates write into the
    // slot.
    w.AValue = value;
    w.LblDesc = title;
    const std::string start = ReadingsShortName(def.Variables.at(0));
    const TVariableRecList& list = FRecorderPanelCustom->Variables();
    int index = -1;
    // The loop does not break, so when several entries match, the last one is selected.
    for (int i = 0; i < list.Count(); ++i)
        if (RecChannelName(list.Item(i)) == start) index = i;
    if (index < 0)
        throw std::runtime_error("Unable to find recorder info for variable: " + start +
                                 " (probably variable is not recorded, try adding it in proper AddRecorderVariables)");
    // The channel keeps its real catalogue index, so the menu checks the entry it shows.
    FRecorderPanelCustom->SelectVariableForChannel(channel, index);
    TReadingsInfo info;
    info.HeaderPanel = outer;
    info.HeaderLabel = title;
    info.ValueLabel = value;
    g.FReadings.push_back(info);
    FSlots.push_back({&g, channel, marker});
    // The pending refresh is taken here because PrepareReadingsPanel retranslates the slots and
    // sets their colours itself after all groups are built.
    FRecorderPanelCustom->Model().TakeRefreshRequired();
    g.SetColorSchema(g.FSchema);
}

void TCtlReadingsPanel2::PopupCustomSlot(int channel, QWidget* sender) {
    // Channels outside the hidden panel's range open nothing. The menu opens 2 pixels right of the
    // sender's top-left corner.
    if (!FRecorderPanelCustom || channel < 0 || channel >= FRecorderPanelCustom->ValuesCount()) return;
    QMenu* menu = FRecorderPanelCustom->PrepareMenu(channel);
    menu->popup(sender->mapToGlobal(QPoint(2, 0)));
}

// A channel without a recorded variable keeps its colours. A group's schema is replaced only when
// it differs from the one for its variable's category.
void TCtlReadingsPanel2::RefreshSlotColors() {
    for (const TSlot& slot : FSlots) {
        const TRecRow& row = FRecorderPanelCustom->Model().Rows()[static_cast<size_t>(slot.Channel)];
        if (!row.ARec) continue;
        const TReadingsColorSchema& schema = ReadingsSchema(SchemaForCategory(row.ARec->Category));
        if (!(slot.Group->ColorSchema() == schema)) slot.Group->SetColorSchema(schema);
    }
}

void TCtlReadingsPanel2::ProcessCustomSlots() {
    if (!FRecorderPanelCustom || FSlots.empty()) return;
    // A channel chosen in the menu shows its title and colours from the next tick on.
    if (FRecorderPanelCustom->Model().TakeRefreshRequired()) {
        FRecorderPanelCustom->RetranslateUI();
        RefreshSlotColors();
    }
    // The values are updated on every tick, even when no channel changed.
    FRecorderPanelCustom->UpdateValueLabels();
}

// Handles the widgets of the custom slots: hovering over the marker or the value highlights the
// marker, and a press can open the slot's channel menu.
bool TCtlReadingsPanel2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // The marker and the value share the marker's highlight: either says "click to choose".
        for (const TSlot& s : FSlots)
            if (watched == s.Marker || watched == s.Group->FReadings.front().ValueLabel)
                PaintBackground(s.Marker, SlotMarkerBack(event->type() == QEvent::Enter));
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const QVariant channel = watched->property(kSlotProperty);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (channel.isValid() && widget) {
            const int i = channel.toInt();
            const auto* me = static_cast<QMouseEvent*>(event);
            const TSlot* slot = nullptr;
            for (const TSlot& s : FSlots)
                if (s.Channel == i) slot = &s;
            const bool marker = slot && widget == slot->Marker;
            const bool value = slot && widget == slot->Group->FReadings.front().ValueLabel;
            // The right button anywhere on the slot, or the left on the value or the marker.
            if (me->button() == Qt::RightButton || marker || (value && me->button() == Qt::LeftButton)) {
                PopupCustomSlot(i, widget);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- visibility and the tick

void TCtlReadingsPanel2::ShowReadingsPanel(const std::string& panelName, bool visible) {
    // A name without a group is ignored.
    if (TReadingsGroup* g = Group(panelName)) g->Show(visible);
}

void TCtlReadingsPanel2::ShowOrHideReadingsPanels(const TUIActiveFlags& active) {
    for (const TGroupVisibility& v : ReadingsGroupVisibility(active)) ShowReadingsPanel(v.Group, v.Visible);
    // The OBD feature buttons follow the OBD tab's active flag. Variables that are not found are
    // skipped.
    for (const char* name : OBDFeatureButtonVariables())
        if (TVariable* v = FUI.FindVariable(name)) FFeaturesPanel->ShowFeatureButton(*v, active[uiTabOBD]);
}

void TCtlReadingsPanel2::HidePanelsStandaloneAtStart() {
    for (const char* name : StandaloneHiddenGroups()) ShowReadingsPanel(name, false);
    FStatusPanel->HidePanelsStandaloneAtStart();
    FCylSwitch->hide();
}

// Forces the groups' layout to compute now instead of at the next event loop pass.
void TCtlReadingsPanel2::FixReadingsPanelSize() { FGroupsLayout->activate(); }

void TCtlReadingsPanel2::SetPanelReadingsStyler(const TPanelStyler& styler) {
    FPanelReadingsStyler = styler;
    ApplyPanelStyler(FBaudRate, styler, true);
    QFont bold = FBaudRate->font();
    // Bold is set again after the styler, so the strip stays bold whatever font the styler leaves.
    bold.setBold(true);
    FBaudRate->setFont(bold);
    for (QWidget* w : {FPnlReadingsParent, static_cast<QWidget*>(FScrBReadings), FScrBReadings->viewport()})
        ApplyPanelStyler(w, styler, false);
    ApplyPanelStyler(FCylSwitch, styler, true);
}

void TCtlReadingsPanel2::SetPanelSwitchStyler(const TPanelStyler& styler) {
    FStatusPanel->SetPanelSwitchStyler(styler);
    ApplyPanelStyler(FStatusPanel->MainPanelSwitch(), styler, false);
}

void TCtlReadingsPanel2::OnAppMouseWheel(unsigned, int wheelDelta, int x, int y, bool& handled) {
    // The screen position is mapped into the scroll box. A hidden box, or a pointer outside it,
    // leaves the wheel to others with handled unchanged.
    const QPoint at = FScrBReadings->mapFromGlobal(QPoint(x, y));
    if (!FScrBReadings->isVisible() || !FScrBReadings->rect().contains(at)) return;
    QScrollBar* bar = FScrBReadings->verticalScrollBar();
    // The box scrolls by the wheel's line count times the scroll bar's single step. QScrollBar
    // clamps the sum to its range.
    bar->setValue(bar->value() + WheelScrollLines(wheelDelta) * bar->singleStep());
    // The wheel event also reaches the widget under the pointer, inside this scroll box: handled,
    // so the box does not scroll a second time.
    handled = true;
}

void TCtlReadingsPanel2::UpdateCyclicValues() {
    // Without the callback, nothing is considered skipped.
    const bool skip = FHost.SkipBecauseOfInjTestOrUpdate && FHost.SkipBecauseOfInjTestOrUpdate();
    for (QWidget* w : {FCylSwitch, FStatusPanel->DriverPanel().PnlBSwitch(), FSystemStatePanel})
        if (w && w->isEnabled() == skip) w->setEnabled(!skip);
    ProcessCustomSlots();
}

void TCtlReadingsPanel2::RetranslateUI() {
    if (FStatusPanel) FStatusPanel->RetranslateUI();
    for (auto& [object, text] : FTexts) {
        // Each registered text is evaluated again and written only when it changed. The fit runs
        // either way.
        if (const QString t = Q(text()); object->property("text").toString() != t) object->setProperty("text", t);
        // The window's form translator may have given a header its new text already.
        FitText(object);
    }
    // The baud-rate variable is refreshed through ProgramWrite, so its binding can write the
    // status label again in the new language.
    if (TVariable* rate = FUI.FindVariable("LocalBaudRate")) ProgramWrite(*rate, [](TVariable& v) { v.Refresh(true); });
    if (FRecorderPanelCustom && !FSlots.empty()) FRecorderPanelCustom->RetranslateUI();
    FFeaturesPanel->UpdateFeaturesPanelStrings();
}

} // namespace tesk
