/*
 * Builds the status block as nested strips: a system-state line, a row with the warning buttons
 * and the hosted driver switch picture, and a connection status line. Each line keeps one label
 * per possible state and shows only the chosen one. Variable bindings made in PrepareStatusPanel
 * and PrepareDriverPanel call UpdateWarnings and UpdateSystemState. The tick calls ShowStatusLabel
 * and CheckErrorsWarning. Each pass compares its result with what it last wrote and returns early
 * when nothing changed. FWidgetWrites counts the passes that did touch widgets.
 */
#include "Teskapp/StatusPanel.h"

#include "Binding/BindingEngine.h"
#include "Model/VariableList.h"
#include "Services/Translation.h"
#include "Teskapp/DriverPanel.h"

#include "Application/ui/QtFormFactory.h"
#include "Teskapp/core/LockedReader.h"
#include "Widgets/ControlUtils.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"
#include "Widgets/core/ControlLayout.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tesk {

namespace {

// A named strip painted in one solid colour. autoFillBackground is needed, or the palette's Window
// colour would not be painted.
QWidget* Strip(const char* name, uint32_t color, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(color));
    w->setPalette(pal);
    return w;
}

// The driver switch menu's items in the current language, in menu order.
QString SwitchMenuText(int item) {
    // Item 0 gets the configuration text; every other value gets the direct switch text.
    return item == 0 ? Q(_("Driver's panel configuration...")) : Q(_("Direct switch (without conditions)"));
}

} // namespace

// The caption comes from the style and is translated here. The label starts hidden, and only Show
// makes one visible.
TStatusLabel::TStatusLabel(const TLabelStyle& style, QWidget* parent) : QLabel(Q(_(style.Caption)), parent) {
    setObjectName(style.Name);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(style.Background));
    // Fixed uses the style's own font colour and Inherited uses the panel's font colour; any other
    // kind keeps the palette's text colour.
    if (style.FontKind == TFontColor::Fixed) pal.setColor(QPalette::WindowText, ToQColor(style.Font));
    if (style.FontKind == TFontColor::Inherited) pal.setColor(QPalette::WindowText, ToQColor(kStatusPanelFont));
    setPalette(pal);
    QFont f = font();
    f.setBold(style.Bold);
    setFont(f);
    // The base size is taken after bold is applied, and FitFont never fits above it. A font sized
    // in pixels reports -1 here, which turns fitting off.
    FSize = f.pointSizeF();
    if (*style.Hint) setToolTip(Q(_(style.Hint)));
    if (style.HandCursor) setCursor(Qt::PointingHandCursor);
    hide();
}

void TStatusLabel::SetText(const QString& text) {
    // Fitted even when the text is the same: the form translator may have written it already.
    if (text != this->text()) setText(text);
    FitFont();
}

bool TStatusLabel::event(QEvent* event) {
    const bool result = QLabel::event(event);
    // The base handler runs first, so the fit sees the new geometry. FitFont's own setFont raises
    // FontChange and comes back here. It stops because the next fit starts from FSize again, gives
    // the same size, and writes nothing.
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) FitFont();
    return result;
}

void TStatusLabel::FitFont() {
    if (FSize <= 0) return;
    QFont f = font();
    // FitTextSize gets the base size, the content width less two pixels, and a measure that gives
    // the text's advance at a candidate size. Each measure uses a copy of the font, so the label's
    // font is not touched until the result is known.
    f.setPointSizeF(FitTextSize(FSize, 6, 0.5, contentsRect().width() - 2, [&](double size) {
        QFont at = f;
        at.setPointSizeF(size);
        return QFontMetrics(at).horizontalAdvance(text());
    }));
    // The font is written only when the size differs, which keeps the FontChange loop in event()
    // finite.
    if (f.pointSizeF() != font().pointSizeF()) setFont(f);
}

void TStatusLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release counts as a click; the base handler still runs for every button.
    if (event->button() == Qt::LeftButton) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TStatusLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    // A label covers the status line: its double-click is not the line's.
    event->accept();
}

TWarningGlyphButton::TWarningGlyphButton(TWarningButton kind, QWidget* parent) : QAbstractButton(parent), FKind(kind) {
    // Matches sizeHint, so the 44-pixel left column holds the buttons at exactly 41 by 41.
    setFixedSize(41, 41);
    setCursor(Qt::PointingHandCursor);
}

void TWarningGlyphButton::SetGlyph(int glyph) {
    // An unchanged glyph schedules no repaint, so the blinker can set the same glyph on every tick
    // at no cost.
    if (glyph == FGlyph) return;
    FGlyph = glyph;
    update();
}

void TWarningGlyphButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The warning look depends only on the glyph, not on the button's kind. All coordinates below
    // sit inside the fixed 41 by 41 box.
    const bool warning = FGlyph == kImageOBDTroubleCodesWarning || FGlyph == kImageDiagnosticCodesWarning;
    if (warning) {
        // A red warning triangle with an exclamation mark.
        QPainterPath tri;
        tri.moveTo(20.5, 3);
        tri.lineTo(38, 36);
        tri.lineTo(3, 36);
        tri.closeSubpath();
        p.setPen(QPen(QColor(120, 0, 0), 2));
        p.setBrush(QColor(230, 30, 30));
        p.drawPath(tri);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20.5, 14), QPointF(20.5, 25));
        p.drawPoint(QPointF(20.5, 31));
    } else {
        // The navigation glyph: an engine lamp for the car's codes, a list for the controller's.
        p.setPen(QPen(QColor(8, 55, 114), 2));
        p.setBrush(QColor(255, 200, 40));
        if (FKind == wbOBD) {
            p.drawRoundedRect(QRectF(6, 12, 29, 18), 4, 4);
            p.drawLine(QPointF(14, 12), QPointF(14, 7));
            p.drawLine(QPointF(26, 12), QPointF(26, 7));
            p.drawLine(QPointF(10, 7), QPointF(30, 7));
        } else {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 5, 25, 31));
            for (int y = 12; y <= 28; y += 8) p.drawLine(QPointF(12, y), QPointF(29, y));
        }
    }
}

// Nesting: the outer layout holds MainPanelSwitch. Its column holds a 1-pixel top line, the
// 16-pixel state line, a row (44-pixel button column, stretching main area, 40-pixel spacer) and
// the 16-pixel status line.
TCtlStatusPanel::TCtlStatusPanel(TBindingEngine& engine, const TVariableList& ui, TActionLookup actions,
                                 QWidget* parent, TBaseLogic* logic)
    : QWidget(parent), FEngine(engine), FUI(ui), FActions(std::move(actions)) {
    setObjectName("CtlStatusPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FMainPanelSwitch = Strip("MainPanelSwitch", kStatusPanelColor, this);
    outer->addWidget(FMainPanelSwitch);
    auto* column = new QVBoxLayout(FMainPanelSwitch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = Strip("MainPanelSwitchTop", kStatusPanelTopLine, FMainPanelSwitch);
    top->setFixedHeight(1);
    column->addWidget(top);

    FMainPanelSystemState = Strip("MainPanelSystemState", kStatusLineColor, FMainPanelSwitch);
    FMainPanelSystemState->setFixedHeight(16);
    FMainPanelSystemState->setToolTip(Q(_("State of gas ECU")));
    FMainPanelSystemState->setCursor(Qt::PointingHandCursor);
    auto* stateLine = new QHBoxLayout(FMainPanelSystemState);
    stateLine->setContentsMargins(0, 0, 0, 0);
    // One label per system-state style, all stacked in the same line. Show keeps exactly one
    // visible.
    for (size_t i = 0; i < SystemStateStyles().size(); ++i) {
        FStateLabels[i] = new TStatusLabel(SystemStateStyles()[i], FMainPanelSystemState);
        stateLine->addWidget(FStateLabels[i]);
    }
    column->addWidget(FMainPanelSystemState);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* left = new QWidget(FMainPanelSwitch);
    left->setObjectName("MainPanelStateLeft");
    left->setFixedWidth(44);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(1, 2, 1, 2);
    FOBDButton = new TWarningGlyphButton(wbOBD, left);
    FOBDButton->setObjectName("SpBOBDTroubleCodesWarning");
    FOBDButton->setToolTip(Q(_("Show OBD trouble codes (Shift+F2)")));
    FDiagnosticButton = new TWarningGlyphButton(wbDiagnostic, left);
    FDiagnosticButton->setObjectName("SpBDiagnosticCodesWarning");
    FDiagnosticButton->setToolTip(Q(_("Show diagnostic errors (F2)")));
    leftColumn->addWidget(FOBDButton);
    leftColumn->addWidget(FDiagnosticButton);
    leftColumn->addStretch();
    FOBDButton->hide();
    FDiagnosticButton->hide();
    // The click callbacks are read when the click happens, so they may be set after construction;
    // while they are empty a click does nothing.
    connect(FOBDButton, &QAbstractButton::clicked, this, [this] {
        if (OnOBDTroubleCodesWarningClick) OnOBDTroubleCodesWarningClick();
    });
    connect(FDiagnosticButton, &QAbstractButton::clicked, this, [this] {
        if (OnDiagnosticCodesWarningClick) OnDiagnosticCodesWarningClick();
    });
    FMainPanelStateMain = new QWidget(FMainPanelSwitch);
    FMainPanelStateMain->setObjectName("MainPanelStateMain");
    FMainPanelStateMain->setMinimumHeight(94);
    auto* right = new QWidget(FMainPanelSwitch);
    right->setObjectName("MainPanelStateRight");
    right->setFixedWidth(40);
    row->addWidget(left);
    row->addWidget(FMainPanelStateMain, 1);
    row->addWidget(right);
    column->addLayout(row);

    FMainPanelStatus = Strip("MainPanelStatus", kStatusLineColor, FMainPanelSwitch);
    FMainPanelStatus->setFixedHeight(16);
    auto* statusLine = new QHBoxLayout(FMainPanelStatus);
    statusLine->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < StatusLabelStyles().size(); ++i) {
        const TLabelStyle& style = StatusLabelStyles()[i];
        auto* label = new TStatusLabel(style, FMainPanelStatus);
        FStatusLabels[i] = label;
        statusLine->addWidget(label);
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        // Right-clicking any status label opens the connection menu, with its items refreshed just
        // before it pops up.
        connect(label, &QWidget::customContextMenuRequested, this, [this, label](const QPoint& at) {
            PopMnConnectionPopup();
            FPopMnConnection->popup(label->mapToGlobal(at));
        });
        // The lambdas capture the style by reference, so the style table must outlive the panel.
        // An empty action name connects nothing.
        if (*style.ClickAction) connect(label, &TStatusLabel::clicked, this, [this, &style] { RunAction(style.ClickAction); });
        if (*style.DoubleClickAction)
            connect(label, &TStatusLabel::doubleClicked, this, [this, &style] { RunAction(style.DoubleClickAction); });
    }
    column->addWidget(FMainPanelStatus);
    // Where no label covers it, the status line's own double-click connects.
    FMainPanelStatus->installEventFilter(this);
    // Bold is set on the three containers; labels that take their font from a container inherit
    // it.
    for (QWidget* w : {FMainPanelSwitch, FMainPanelSystemState, FMainPanelStatus}) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }

    FPopMnConnection = new QMenu(this);
    FPopMnConnection->setObjectName("PopMnConnection");
    // Menu entries come from the action lookup. Names it does not know are left out without error.
    // The popupItem tag is what PopMnConnectionPopup matches to decide visibility.
    auto add = [this](const char* action, const char* item) {
        QAction* a = FActions ? FActions(action) : nullptr;
        if (!a) return;
        FPopMnConnection->addAction(a);
        if (*item) a->setProperty("popupItem", item);
    };
    add("ActDeviceConnect", "");
    add("ActDeviceOffLine", "");
    FPopMnConnection->addSeparator();
    add("ActCheckVersionUpdate", "");
    add("ActDeviceUpdate", "PopMnIDeviceUpdate");
    FPopMnConnection->addSeparator()->setObjectName("SepMnDeviceBootloader");
    add("ActDeviceBootloader", "PopMnIDeviceBootloader");
    add("ActDeviceReset", "PopMnIDeviceReset");
    FMainPanelStateMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FMainPanelStateMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopMnConnectionPopup();
        FPopMnConnection->popup(FMainPanelStateMain->mapToGlobal(at));
    });

    // The driver panel itself stays hidden; only its switch picture is moved into the main area.
    // It starts 2 pixels from the top and centred horizontally, and eventFilter re-centres it on
    // each resize.
    FDriverPanel = new TCtlDriverPanel(FEngine, FUI, this);
    FDriverPanel->hide();
    FDriverPanel->PreparePanel();
    // The driver panel asks for the off-line state through this getter, so it always sees the
    // value ShowStatusLabel last stored.
    FDriverPanel->SetOffLine([this] { return FSwitchOffLine; });
    QWidget* picture = FDriverPanel->PnlBSwitch();
    picture->move(CentredLeft(FMainPanelStateMain->width(), picture->width()), 2);
    EmbedFormPanel(logic, FMainPanelStateMain, picture, false);
    // Presses on the main area, the state line and each state label all go through eventFilter to
    // the switch handler.
    FMainPanelStateMain->installEventFilter(this);
    FMainPanelSystemState->installEventFilter(this);
    for (size_t i = 0; i < SystemStateStyles().size(); ++i) FStateLabels[i]->installEventFilter(this);

    FPopMnSwitch = new QMenu(this);
    FPopMnSwitch->setObjectName("PopMnSwitch");
    FPopMnSwitch->addAction(SwitchMenuText(0), this, [this] { RunAction("ShowPanelConfigDialog"); });
    FPopMnSwitch->addAction(SwitchMenuText(1), this, [this] {
        // Sends a fixed right-button press straight to the handler, skipping the filter that keeps
        // right presses on the main area from switching.
        if (FSwitchHandler) FSwitchHandler({sbRight, true, 0, 0});
    });
    picture->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(picture, &QWidget::customContextMenuRequested, this,
            [this, picture](const QPoint& at) { FPopMnSwitch->popup(picture->mapToGlobal(at)); });
}

TCtlStatusPanel::~TCtlStatusPanel() {
    // Releases the engine bindings held under the panel's bound control.
    FEngine.UnbindControls(*TQtBoundControl::For(this));
}

bool TCtlStatusPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FMainPanelStateMain && event->type() == QEvent::Resize) {
        QWidget* picture = FDriverPanel->PnlBSwitch();
        // Only x is recomputed; the picture keeps the vertical position it was given.
        picture->move(CentredLeft(FMainPanelStateMain->width(), picture->width()), picture->y());
    }
    // The status line is handled here and returns early, so its presses never reach the switch
    // handler.
    if (watched == FMainPanelStatus) {
        if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            RunAction(kStatusLineDoubleClickAction);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && FSwitchHandler) {
        auto* me = static_cast<QMouseEvent*>(event);
        TSwitchPress press;
        // Any button other than right or middle counts as left. Coordinates are in the watched
        // widget's space. For example, a left press at 10,5 on a state label gives sbLeft,
        // RightHeld false, X 10, Y 5 relative to that label.
        press.Button = me->button() == Qt::RightButton ? sbRight : me->button() == Qt::MiddleButton ? sbMiddle : sbLeft;
        // buttons() already includes the button just pressed, so a right press always has
        // RightHeld set.
        press.RightHeld = me->buttons() & Qt::RightButton;
        press.X = me->position().toPoint().x();
        press.Y = me->position().toPoint().y();
        // Around the switch a right press opens the connection menu; it must not also switch the fuel.
        if (!(watched == FMainPanelStateMain && press.RightHeld)) FSwitchHandler(press);
    }
    return QWidget::eventFilter(watched, event);
}

void TCtlStatusPanel::SetSwitchHandler(std::function<void(const TSwitchPress&)> handler) {
    // A copy is kept for the filter and the direct-switch item before the original is moved on to
    // the driver panel.
    FSwitchHandler = handler;
    FDriverPanel->SetSwitchHandler(std::move(handler));
}

void TCtlStatusPanel::RunAction(const char* name) {
    // Does nothing when there is no lookup or when the name is unknown.
    if (QAction* a = FActions ? FActions(name) : nullptr) a->trigger();
}

const std::optional<TPanelStyler>& TCtlStatusPanel::PanelSwitchStyler() const { return FDriverPanel->PanelSwitchStyler(); }
void TCtlStatusPanel::SetPanelSwitchStyler(const TPanelStyler& styler) { FDriverPanel->SetPanelSwitchStyler(styler); }

void TCtlStatusPanel::PrepareStatusPanel() {
    // All three counts share one refresh that recomputes both buttons together. A variable the
    // list does not have is skipped.
    const auto refresh = [this](const TVariableChange&) { UpdateWarnings(); };
    auto bind = [&](const char* variable, QObject* button) {
        if (TVariable* v = FUI.FindVariable(variable)) FEngine.BindReadOnly(*v, *TQtBoundControl::For(button), refresh);
    };
    bind("RealEepromErrorsCount", FDiagnosticButton);
    bind("RealActualErrorsCount", FDiagnosticButton);
    bind("OBDnumberOfTroubleCodes", FOBDButton);
}

void TCtlStatusPanel::PrepareDriverPanel() {
    for (const char* variable :
         {"RealSystemState", "OptionAutoVerifyEnabled", "IdlePointIsReady", "RealPanelOutputs", "RealMalfunction"}) {
        // Any of the five inputs changing recomputes the whole state line from a fresh read.
        if (TVariable* v = FUI.FindVariable(variable))
            FEngine.BindReadOnly(*v, *TQtBoundControl::For(FMainPanelSystemState),
                                 [this](const TVariableChange&) { UpdateSystemState(); });
    }
}

void TCtlStatusPanel::Show(std::array<TStatusLabel*, 16>::const_pointer labels, int count, int chosen) {
    // The first count entries must be non-null and chosen must lie in [0, count). The repaint
    // paints the chosen label at once rather than waiting for the next update pass.
    for (int i = 0; i < count; ++i)
        if (i != chosen) labels[i]->hide();
    labels[chosen]->show();
    labels[chosen]->repaint();
    ++FWidgetWrites;
}

void TCtlStatusPanel::ShowStatusLabel() {
    const TStatusFlags flags = FStatusSource ? FStatusSource() : TStatusFlags{};
    // The driver panel is told only on a real change of the off-line flag.
    if (flags.OffLineMode != FSwitchOffLine) {
        FSwitchOffLine = flags.OffLineMode;
        FDriverPanel->OffLineChanged();
    }
    const TStatusLabelId id = ChooseStatusLabel(flags);
    // The texts follow the flags and the language alone: the tick asks on every turn.
    const unsigned language = TranslationGeneration();
    // The flags and language are stored before the text check. If new flags give the same label
    // and text, the next tick stops at this first check.
    if (id == FShownStatus && flags == FShownFlags && language == FShownLanguage) return;
    FShownFlags = flags;
    FShownLanguage = language;
    TStatusLabelText text = StatusLabelText(id, flags);
    if (id == FShownStatus && text == FShownStatusText) return;
    TStatusLabel* label = FStatusLabels[id];
    // The rule decides separately whether the text and the hint are written; a part not chosen
    // keeps what the label already had.
    if (text.SetText) label->SetText(Q(text.Text));
    if (text.SetHint) label->setToolTip(Q(text.Hint));
    FShownStatus = id;
    FShownStatusText = std::move(text);
    Show(FStatusLabels.data(), kStatusLabelCount, id);
}

void TCtlStatusPanel::RetranslateUI() {
    const auto apply = [](const std::array<TStatusLabel*, 16>& labels, std::span<const TLabelStyle> styles) {
        for (size_t i = 0; i < styles.size() && i < labels.size(); ++i) {
            // Both sizes bound the loop, and slots with no label are skipped, so a style table
            // shorter than 16 entries is fine.
            if (!labels[i]) continue;
            labels[i]->SetText(Q(_(styles[i].Caption)));
            labels[i]->setToolTip(*styles[i].Hint ? Q(_(styles[i].Hint)) : QString());
        }
    };
    apply(FStatusLabels, StatusLabelStyles());
    apply(FStateLabels, SystemStateStyles());
    if (FPopMnSwitch)
        for (int i = 0; i < 2 && i < FPopMnSwitch->actions().size(); ++i) FPopMnSwitch->actions()[i]->setText(SwitchMenuText(i));
    // Texts made at run time ("Connecting... (COM2) / 4") are made again in the new language.
    FShownStatus = -1;
    // Since -1 matches no id, the two calls below cannot return early and rewrite the shown
    // labels.
    FShownState = -1;
    ShowStatusLabel();
    UpdateSystemState();
}

void TCtlStatusPanel::UpdateSystemState() {
    TSystemStateInputs in;
    {
        // The reader lives only in this block, so it has ended before any widget is written below.
        const TLockedReader r(FUI);
        in.SystemState = r.Int("RealSystemState");
        in.Malfunction = r.Bool("RealMalfunction");
        in.AutoVerifyEnabled = r.Bool("OptionAutoVerifyEnabled");
        in.IdlePointIsReady = r.Double("IdlePointIsReady");
        in.PanelOutputs = r.Int("RealPanelOutputs");
    }
    in.DeviceCompatible = Context().DeviceCompatible;
    const TSystemStateId id = ChooseSystemState(in);
    // The text depends on the raw state value as well as the chosen id, so the same label can show
    // different texts.
    std::string text = SystemStateText(id, in.SystemState);
    if (id == FShownState && text == FShownStateText) return;
    FStateLabels[id]->SetText(Q(text));
    FShownState = id;
    FShownStateText = std::move(text);
    Show(FStateLabels.data(), kSystemStateCount, id);
}

void TCtlStatusPanel::UpdateWarnings() {
    const TPanelContext c = Context();
    TWarningInputs in{c.OffLine, c.ControllerCompatible, c.OBDCompatible, c.OBDSystemConnected};
    {
        const TLockedReader r(FUI);
        in.StoredErrors = r.Int("RealEepromErrorsCount");
        in.ActiveErrors = r.Int("RealActualErrorsCount");
        in.OBDTroubleCodes = r.Int("OBDnumberOfTroubleCodes");
    }
    // The counts are kept even when the buttons do not change; CheckErrorsWarning reads them for
    // the glyphs.
    FStoredErrors = in.StoredErrors;
    FOBDTroubleCodes = in.OBDTroubleCodes;
    const TWarningState next = WarningButtons(in);
    if (next == FWarnings) return;
    FWarnings = next;
    // Visibility is written only when the decided state differs from the last one.
    FDiagnosticButton->setVisible(next.DiagnosticVisible);
    FOBDButton->setVisible(next.OBDVisible);
    ++FWidgetWrites;
}

void TCtlStatusPanel::CheckErrorsWarning() {
    // Asked on every tick, but the glyphs change at most every 700 ms.
    if (!FBlinker.Due()) return;
    const TPanelContext c = Context();
    const TGlyphInputs obd{FOBDTroubleCodes, FWarnings.FlashingOBD, c.OffLine, c.PageActive, c.ActivePageCaption};
    const TGlyphInputs diagnostic{FStoredErrors, FWarnings.FlashingErrors, c.OffLine, c.PageActive,
                                  c.ActivePageCaption};
    // Check reports whether either glyph changed; when neither did, no glyph is written and no
    // write is counted.
    if (!FBlinker.Check(obd, diagnostic)) return;
    FOBDButton->SetGlyph(FBlinker.Tag(wbOBD));
    FDiagnosticButton->SetGlyph(FBlinker.Tag(wbDiagnostic));
    ++FWidgetWrites;
}

void TCtlStatusPanel::HidePanelsStandaloneAtStart() {
    // The status line and the warning button column stay visible.
    FMainPanelSystemState->hide();
    FMainPanelStateMain->hide();
}

void TCtlStatusPanel::PopMnConnectionPopup() {
    const TStatusFlags f = FStatusSource ? FStatusSource() : TStatusFlags{};
    const TConnectionMenuState s = ConnectionMenu(f.BootloaderMode, f.DeviceCompatible, f.UpdateAdvice);
    // Only tagged actions are touched. The update and reset items follow the rule, and the
    // bootloader item is always shown but enabled only when the rule allows.
    for (QAction* a : FPopMnConnection->actions()) {
        const QString item = a->property("popupItem").toString();
        if (item == "PopMnIDeviceUpdate") a->setVisible(s.DeviceUpdateVisible);
        if (item == "PopMnIDeviceReset") a->setVisible(s.DeviceResetVisible);
        if (item == "PopMnIDeviceBootloader") {
            a->setVisible(true);
            a->setEnabled(s.BootloaderEnabled);
        }
    }
}

// -1 means nothing has been shown yet, and then an empty string is returned. The four getters read
// back what the widgets actually hold.
QString TCtlStatusPanel::StatusLabelCaption() const { return FShownStatus < 0 ? QString() : FStatusLabels[FShownStatus]->text(); }
QString TCtlStatusPanel::StatusLabelHint() const { return FShownStatus < 0 ? QString() : FStatusLabels[FShownStatus]->toolTip(); }
QString TCtlStatusPanel::StateLabelCaption() const { return FShownState < 0 ? QString() : FStateLabels[FShownState]->text(); }
QString TCtlStatusPanel::StateLabelHint() const { return FShownState < 0 ? QString() : FStateLabels[FShownState]->toolTip(); }

} // namespace tesk
