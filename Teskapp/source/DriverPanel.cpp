/*
 * Shows the driver's switch panel as painted pictures whose LEDs follow the UI variables. Each
 * TDesignView paints one design and owns that design's TPanelShape children, one per LED.
 * TCtlDriverPanel puts the square view and a second notebook holding the three round views into a
 * fixed 90×90 PnlBSwitch, and indexes every shape by object name. PreparePanel binds variables
 * read-only to those named objects: an LED variable calls RefreshShapes, which reads every input
 * under one lock and writes only the states that changed. A panel-type change is deferred through
 * the event queue, and Registry tells the deferred call whether the panel still exists.
 */
#include "Teskapp/DriverPanel.h"

#include "Binding/BindingEngine.h"
#include "Model/VariableList.h"
#include "Teskapp/PanelStyler.h"
#include "Teskapp/core/LockedReader.h"
#include "Widgets/ControlUtils.h"
#include "ui/QtBoundControl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tesk {

namespace {


} // namespace

TPanelShape::TPanelShape(const TShapePlace& place, QObject* parent) : QObject(parent), FPlace(place) {
    setObjectName(place.Name);
    // The state starts with the place's name, the flag false and the place's colour in both colour
    // fields. An unlit shape paints in that colour straight away, and RefreshShapes compares later
    // states against this one.
    State = {place.Name, false, place.Color, place.Color};
}

TDesignView::TDesignView(TPanelDesign design, TCtlDriverPanel& panel, QWidget* parent)
    : QWidget(parent), FDesign(design), FPanel(panel) {
    setCursor(Qt::PointingHandCursor);
    // Each shape is parented to this view and named after its place. The panel constructor
    // collects the shapes through findChildren, and PreparePanel finds them by that name through
    // findChild.
    for (const TShapePlace& place : DesignShapes(design)) new TPanelShape(place, this);
}

// The 86×86 box at (2,2) fits the 90×90 fixed size of PnlBSwitch. The housing is drawn first, so
// the LEDs drawn afterwards sit on top of it.
void TDesignView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2, 2, 86, 86);
    const std::optional<TPanelStyler>& styler = FPanel.PanelSwitchStyler();
    // The housing, then the switch itself.
    if (FDesign == TPanelDesign::Square) {
        p.setPen(QPen(QColor(90, 90, 90), 2));
        p.setBrush(QColor(40, 40, 44));
        p.drawRoundedRect(box, 10, 10);
        p.setBrush(QColor(70, 70, 76));
        p.drawEllipse(QPointF(38, 50), 18, 18);
        p.setPen(QPen(QColor(200, 200, 200), 2));
        p.drawLine(QPointF(38, 38), QPointF(38, 50));
    } else {
        // Only the round designs take the styler's brush, and they fill their whole rectangle with
        // it before the housing is drawn.
        if (styler) p.fillRect(rect(), PanelStylerBrush(*styler));
        p.setPen(QPen(QColor(110, 110, 116), 2));
        p.setBrush(QColor(36, 36, 40));
        p.drawEllipse(box);
        p.setBrush(FDesign == TPanelDesign::RoundOem ? QColor(60, 66, 80) : QColor(64, 64, 68));
        p.drawEllipse(QPointF(45, 47), 17, 17);
        p.setPen(QPen(QColor(210, 210, 210), 2));
        p.drawArc(QRectF(36, 38, 18, 18), 120 * 16, 300 * 16);
        p.drawLine(QPointF(45, 36), QPointF(45, 46));
    }
    // Only this view's own shapes are painted, found as direct children. Shapes belonging to other
    // designs live under other views.
    for (const auto* shape : findChildren<TPanelShape*>(QString(), Qt::FindDirectChildrenOnly)) {
        const TShapePlace& at = shape->Place();
        const bool rgb = at.Kind == TShapeKind::LitRgb;
        // Unlit shapes are always painted; a lit shape is painted only while its state is shown.
        if (at.Kind != TShapeKind::Unlit && !shape->State.Shown) continue;
        // RGB shapes take both colours from their state. The other shapes take the place's colour
        // and outline it in a darker shade of it.
        const QColor fill = ToQColor(rgb ? shape->State.Brush : at.Color);
        const QColor pen = rgb ? ToQColor(shape->State.Pen) : fill.darker(160);
        const double r = at.Diameter / 2.0;
        // The switch backlight is a ring around the switch.
        if (rgb && at.Diameter > 20) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(fill, 4));
            p.drawEllipse(QPointF(at.X, at.Y), r - 2, r - 2);
            continue;
        }
        if (at.Kind == TShapeKind::Unlit && at.Diameter > 20) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(fill, 4));
            p.drawEllipse(QPointF(at.X, at.Y), r - 2, r - 2);
            continue;
        }
        p.setPen(QPen(pen, 1.5));
        p.setBrush(fill);
        p.drawEllipse(QPointF(at.X, at.Y), r, r);
    }
}

void TDesignView::mousePressEvent(QMouseEvent* event) {
    TSwitchPress press;
    // Any button other than right or middle counts as left. RightHeld comes from the buttons held
    // during the event, not from the button that was pressed.
    press.Button = event->button() == Qt::RightButton ? sbRight : event->button() == Qt::MiddleButton ? sbMiddle : sbLeft;
    press.RightHeld = event->buttons() & Qt::RightButton;
    press.X = event->position().toPoint().x();
    press.Y = event->position().toPoint().y();
    FPanel.PanelSwitchMouseDown(press);
    // A right press goes on to the owner's context menu.
    if (press.RightHeld) event->ignore();
}

TComponentLifetime<TCtlDriverPanel>& TCtlDriverPanel::Registry() {
    // The registry is created on the first call. Deferred calls can still ask it after any panel
    // has gone.
    static auto* registry = new TComponentLifetime<TCtlDriverPanel>;
    return *registry;
}

TCtlDriverPanel::TCtlDriverPanel(TBindingEngine& engine, const TVariableList& ui, QWidget* parent)
    : QWidget(parent), FEngine(engine), FUI(ui) {
    setObjectName("CtlDriverPanel");
    // The panel registers before building anything, so a selection posted during binding finds it
    // alive.
    Registry().StoreComponent(this);
    FPnlBSwitch = new QWidget(this);
    FPnlBSwitch->setObjectName("PnlBSwitch");
    FPnlBSwitch->setFixedSize(90, 90);
    FPnlBSwitch->setAutoFillBackground(true);
    QPalette pal = FPnlBSwitch->palette();
    pal.setColor(QPalette::Window, Qt::black);
    FPnlBSwitch->setPalette(pal);
    FPnlBSwitch->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(FPnlBSwitch);
    layout->setContentsMargins(0, 0, 0, 0);
    // Page 0 of FNotebook must be the square view; Design() and CurrentInnerPage rely on that
    // index.
    FNotebook = new QStackedWidget(FPnlBSwitch);
    FNotebook->setObjectName("NtBDriverPanel");
    layout->addWidget(FNotebook);
    auto* square = new TDesignView(TPanelDesign::Square, *this, FNotebook);
    square->setObjectName("PnlSwitch");
    square->setProperty("page", "square");
    FNotebook->addWidget(square);
    FRoundNotebook = new QStackedWidget(FNotebook);
    FRoundNotebook->setObjectName("NtBDriverPanelRound");
    FRoundNotebook->setProperty("page", "round");
    FNotebook->addWidget(FRoundNotebook);
    FViews[TPanelDesign::Square] = square;
    const std::pair<TPanelDesign, const char*> rounds[] = {
        {TPanelDesign::RoundQVY, "PnlSwitchRoundDef"}, {TPanelDesign::RoundOem, "PnlSwitchRoundOem"},
        {TPanelDesign::RoundRgb, "PnlSwitchQvwRgb"}};
    for (const auto& [design, name] : rounds) {
        auto* view = new TDesignView(design, *this, FRoundNotebook);
        view->setObjectName(name);
        view->setProperty("page", DesignInnerPage(design));
        FRoundNotebook->addWidget(view);
        FViews[design] = view;
    }
    for (auto& [design, view] : FViews)
        for (auto* shape : view->findChildren<TPanelShape*>()) FShapes[shape->objectName().toStdString()] = shape;
}

TCtlDriverPanel::~TCtlDriverPanel() {
    if (FPnlBSwitch) {
        // FPnlBSwitch is a QPointer, so this step is skipped when an owner has already deleted the
        // widget. The bindings are removed before the widget goes.
        FEngine.UnbindControls(*TQtBoundControl::For(FPnlBSwitch));
        delete FPnlBSwitch; // it may live in an owner's layout by now
    }
    // Removing the panel last stops any queued design selection from reaching it.
    Registry().RemoveComponent(this);
}

void TCtlDriverPanel::PreparePanel(const std::string& category) {
    // A variable or control that is not found is skipped without notice. The control is searched
    // among PnlBSwitch's descendants by object name, which covers the views and the shapes.
    auto bind = [this, &category](const char* variable, const char* control, TVariableChangeEvent handler) {
        TVariable* v = FUI.FindVariable(variable);
        QObject* target = FPnlBSwitch->findChild<QObject*>(control);
        if (v && target) FEngine.BindReadOnly(*v, *TQtBoundControl::For(target), std::move(handler), category);
    };
    const auto refresh = [this](const TVariableChange&) { RefreshShapes(); };
    // A type change only posts the design selection; the notebook is not switched inside the
    // binding pass.
    bind("DriverPanelType", "PnlSwitch", [this](const TVariableChange&) { PostDesignSelection(); });
    for (const char* shape : {"ShpLedStateBlue", "ShpLedStateRed", "ImgLedStateDef_b_L", "ImgLedStateDef_c_L",
                              "ImgLedStateOem_b_L", "ImgLedStateOem_c_L"}) {
        bind("RealPanelLedState", shape, refresh);
        bind("RealPanelLedStateColor", shape, refresh);
    }
    const char* const levels[5] = {"RealPanelLedLevel0", "RealPanelLedLevel1", "RealPanelLedLevel2",
                                   "RealPanelLedLevel3", "RealPanelLedLevel4"};
    const char* const overlay = "edcba";
    const char* const fills[5] = {"DisplayPanelRgbLedLevelR", "DisplayPanelRgbLedLevelG1", "DisplayPanelRgbLedLevelG2",
                                  "DisplayPanelRgbLedLevelG3", "DisplayPanelRgbLedLevelG4"};
    const char* const borders[5] = {"BorderPanelRgbLedLevelR", "BorderPanelRgbLedLevelG1", "BorderPanelRgbLedLevelG2",
                                    "BorderPanelRgbLedLevelG3", "BorderPanelRgbLedLevelG4"};
    for (int i = 0; i < 5; ++i) {
        // Only levels 0 to 3 have a threshold shape in the square design.
        if (i < 4) bind(levels[i], ("ShpLedStateThreshold" + std::to_string(i)).c_str(), refresh);
        for (const char* design : {"Def", "Oem"})
            bind(levels[i], (std::string("ImgLedState") + design + "_" + overlay[i] + "_R").c_str(), refresh);
        const std::string rgb = "QvwRgbShpLedStateThreshold" + std::to_string(i);
        // Each RGB threshold shape hears its level, its fill colour and its border colour, so a
        // change to any of the three refreshes it.
        bind(levels[i], rgb.c_str(), refresh);
        bind(fills[i], rgb.c_str(), refresh);
        bind(borders[i], rgb.c_str(), refresh);
    }
    bind("RealPanelLedState", "QvwRgbShpLedStateColor", refresh);
    bind("DisplayPanelRgbLedState", "QvwRgbShpLedStateColor", refresh);
    bind("BorderPanelRgbLedState", "QvwRgbShpLedStateColor", refresh);
    bind("RealPanelRgbLedSwitchActive", "QvwRgbShpLedSwitchColor", refresh);
    bind("PanelRgbLedSwitch", "QvwRgbShpLedSwitchColor", refresh);
}

void TCtlDriverPanel::RefreshShapes() {
    TLedInputs in;
    {
        // All inputs are read under one reader scope, so the state is computed from a single
        // consistent snapshot.
        const TLockedReader r(FUI);
        for (int i = 0; i < 5; ++i) in.Level[i] = r.Bool("RealPanelLedLevel" + std::to_string(i));
        in.State = r.Bool("RealPanelLedState");
        in.StateColor = r.Bool("RealPanelLedStateColor");
        in.SwitchActive = r.Bool("RealPanelRgbLedSwitchActive");
        in.Fill[0] = static_cast<uint32_t>(r.Int("DisplayPanelRgbLedLevelR"));
        in.Border[0] = static_cast<uint32_t>(r.Int("BorderPanelRgbLedLevelR"));
        for (int i = 1; i < 5; ++i) {
            in.Fill[i] = static_cast<uint32_t>(r.Int("DisplayPanelRgbLedLevelG" + std::to_string(i)));
            in.Border[i] = static_cast<uint32_t>(r.Int("BorderPanelRgbLedLevelG" + std::to_string(i)));
        }
        in.StateFill = static_cast<uint32_t>(r.Int("DisplayPanelRgbLedState"));
        in.StateBorder = static_cast<uint32_t>(r.Int("BorderPanelRgbLedState"));
        in.Switch = static_cast<uint32_t>(r.Int("PanelRgbLedSwitch"));
    }
    // With no off-line callback set, the panel counts as on-line.
    in.OffLine = FOffLine && FOffLine();
    bool changed = false;
    for (const TShapeState& s : ShapeStates(in)) {
        auto it = FShapes.find(s.Name);
        // A state with no matching shape, or one equal to the shape's current state, writes
        // nothing.
        if (it == FShapes.end() || it->second->State == s) continue;
        it->second->State = s;
        changed = true;
    }
    // The write counter and the repaint happen once per refresh that changed anything, not once
    // per shape.
    if (changed) {
        ++FWidgetWrites;
        for (auto& [design, view] : FViews) view->update();
    }
}

void TCtlDriverPanel::PostDesignSelection() {
    // The selection runs after the binding pass returns; the panel may be gone by then.
    TCtlDriverPanel* self = this;
    // The lambda holds a raw pointer and checks the registry before using it, because the queued
    // call can run after the panel was deleted.
    QMetaObject::invokeMethod(
        qApp, [self] {
            if (Registry().Alive(self)) self->ActSelectDriverPanelTypeExecute();
        },
        Qt::QueuedConnection);
}

void TCtlDriverPanel::ActSelectDriverPanelTypeExecute() {
    const int32_t type = TLockedReader(FUI).Int("DriverPanelType");
    const TPanelDesign design = DesignOfPanelType(type);
    // The square design is itself a page of FNotebook. Any round design shows the round notebook
    // there and its own view inside it.
    QWidget* page = design == TPanelDesign::Square ? static_cast<QWidget*>(FViews[design]) : FRoundNotebook;
    if (FNotebook->currentWidget() != page) {
        FNotebook->setCurrentWidget(page);
        // Each page switch counts as one write, so a selection that changes nothing counts none.
        ++FWidgetWrites;
    }
    if (design != TPanelDesign::Square && FRoundNotebook->currentWidget() != FViews[design]) {
        FRoundNotebook->setCurrentWidget(FViews[design]);
        ++FWidgetWrites;
    }
}

TPanelDesign TCtlDriverPanel::Design() const {
    if (FNotebook->currentIndex() == 0) return TPanelDesign::Square;
    // When index 0 is not shown, the round notebook's current view reports the design.
    return static_cast<TDesignView*>(FRoundNotebook->currentWidget())->Design();
}

QString TCtlDriverPanel::CurrentPage() const { return FNotebook->currentWidget()->property("page").toString(); }

QString TCtlDriverPanel::CurrentInnerPage() const {
    // While the square page is shown, there is no inner page and the result is an empty string.
    return FNotebook->currentIndex() == 0 ? QString() : FRoundNotebook->currentWidget()->property("page").toString();
}

const TPanelShape* TCtlDriverPanel::Shape(const std::string& name) const {
    auto it = FShapes.find(name);
    // An unknown name gives null.
    return it == FShapes.end() ? nullptr : it->second;
}

void TCtlDriverPanel::SetPanelSwitchStyler(const TPanelStyler& styler) {
    FStyler = styler;
    ApplyPanelStyler(FPnlBSwitch, styler, false);
    // The styler is stored so the round views paint its brush, and all views are repainted to show
    // it.
    for (auto& [design, view] : FViews) view->update();
}

void TCtlDriverPanel::PanelSwitchMouseDown(const TSwitchPress& press) {
    // The handler runs only when a handler is set and PressReachesSwitch lets the press through,
    // given whether the right button is held.
    if (PressReachesSwitch(press.RightHeld) && FSwitchHandler) FSwitchHandler(press);
}

} // namespace tesk
