/*
 * Builds a narrow column of feature toggle buttons under a translated caption. Each TFeatureButton
 * paints itself and emits clicked. A TFeatureButtonInfo per button is the binding target: it keeps
 * the colours and the checked state and repaints the button from them. PrepareFeaturesPanel adds
 * one row per variable and binds it read-only, so a variable change sets the checked state and the
 * hint. The standard panel takes its buttons from StandardFeatureButtons; a click passes the
 * context check, an optional confirmation and FeatureClick before the target action is triggered.
 */
#include "Teskapp/FeaturesPanel.h"

#include "Binding/BindingEngine.h"
#include "Model/VariableList.h"
#include "Model/Variables.h"
#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/core/ControlLayout.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

namespace tesk {

TFeatureButton::TFeatureButton(QWidget* parent) : QFrame(parent) { setCursor(Qt::PointingHandCursor); }

void TFeatureButton::SetCaption(const QString& caption) {
    // An unchanged caption causes no repaint; the colour setter below follows the same rule.
    if (caption == FCaption) return;
    FCaption = caption;
    update();
}

void TFeatureButton::SetPaintedColor(uint32_t color) {
    if (color == FColor) return;
    FColor = color;
    update();
}

void TFeatureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Filling a 1-pixel inset leaves room for the frame drawn while pressed: a light outer edge
    // around a dark inner one.
    const QRect r = rect().adjusted(1, 1, -1, -1);
    p.fillRect(r, ToQColor(FColor));
    // Pressed: lowered inside a raised edge.
    if (FPressed) {
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.setPen(isEnabled() ? Qt::black : Qt::darkGray);
    p.setFont(CaptionFont());
    p.drawText(r, Qt::AlignCenter, FCaption);
}

QFont TFeatureButton::CaptionFont() const {
    QFont f = font();
    f.setBold(true);
    // The caption starts bold at 80% of the widget font. FitTextSize then shrinks it, measuring
    // the caption at each tried size against the width of CaptionRect.
    f.setPointSizeF(f.pointSizeF() * 0.8);
    // The column is narrow: a longer caption ("ZERA*") shrinks rather than lose its ends.
    const int room = CaptionRect().width();
    f.setPointSizeF(FitTextSize(f.pointSizeF(), 5, 0.5, room, [&](double size) {
        QFont at = f;
        at.setPointSizeF(size);
        return QFontMetrics(at).horizontalAdvance(FCaption);
    }));
    return f;
}

void TFeatureButton::mousePressEvent(QMouseEvent* event) {
    FPressed = true;
    update();
    QFrame::mousePressEvent(event);
}

void TFeatureButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool was = FPressed;
    FPressed = false;
    update();
    // A click needs a press on this button, the left button, and a release inside it. Dragging off
    // before letting go gives no click.
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QFrame::mouseReleaseEvent(event);
}

TFeatureButtonInfo::TFeatureButtonInfo(QWidget* panel, TVariable& variable, TFeatureButton* button)
    : FPanel(panel), FButton(button), FVariable(variable) {
    setObjectName(Q("FeatureButton_" + variable.Name()));
    // The base colour is taken from the button's palette when the info is made, and the button is
    // painted with it at once.
    FColors.Color = FromQColor(button->palette().color(QPalette::Button));
    Repaint();
}

void TFeatureButtonInfo::Repaint() { FButton->SetPaintedColor(FeatureButtonColor(FColors, Enabled(), FChecked)); }

void TFeatureButtonInfo::SetChecked(bool value) {
    if (value == FChecked) return;
    FChecked = value;
    Repaint();
}

// The enabled state is read from the button itself, so there is no second copy to keep in step.
bool TFeatureButtonInfo::Enabled() const { return FButton->isEnabled(); }

void TFeatureButtonInfo::SetEnabled(bool value) {
    if (value == Enabled()) return;
    FButton->setEnabled(value);
    Repaint();
}

void TFeatureButtonInfo::SetColors(const TFeatureColors& colors) {
    FColors = colors;
    Repaint();
}

TCtlFeaturesPanel::TCtlFeaturesPanel(TBindingEngine& engine, const TVariableList& ui, TActionLookup actions,
                                     QWidget* parent)
    : QWidget(parent), FEngine(engine), FUI(ui), FActions(std::move(actions)), FBeep([] { QApplication::beep(); }) {
    setObjectName("CtlFeaturesPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FMain = new QWidget(this);
    FMain->setObjectName("MainPnlFeatures");
    // The column is fixed at 30 pixels wide, and the caption and every row match that size.
    FMain->setFixedWidth(30);
    outer->addWidget(FMain);
    auto* column = new QVBoxLayout(FMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* caption = new QLabel(Q(_("FUN")), FMain);
    caption->setObjectName("PnlFeaturesCaption");
    caption->setFixedSize(30, 30);
    caption->setAlignment(Qt::AlignCenter);
    caption->setAutoFillBackground(true);
    QPalette pal = caption->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Inactive, QPalette::Highlight).lighter(130));
    caption->setPalette(pal);
    column->addWidget(caption);
    FFlow = new QWidget(FMain);
    FFlow->setObjectName("FlPFeatures");
    FFlowLayout = new QVBoxLayout(FFlow);
    FFlowLayout->setContentsMargins(0, 0, 0, 0);
    FFlowLayout->setSpacing(0);
    // The trailing stretch keeps the buttons at the top; rows are inserted before it.
    FFlowLayout->addStretch();
    column->addWidget(FFlow, 1);
}

TCtlFeaturesPanel::~TCtlFeaturesPanel() {
    // The infos are bound and owned here, not by a widget: unbind them before they go.
    for (auto& info : FButtons) FEngine.Unbind(*TQtBoundControl::For(info.get()));
    FButtons.clear();
}

void TCtlFeaturesPanel::PrepareFeaturesPanel(const std::vector<TVariable*>& variables,
                                             const std::vector<TClick>& events) {
    // The variable and event lists are paired by index, and both counts are checked before any row
    // is made.
    CheckFeatureLists(variables.size(), events.size());
    for (size_t i = 0; i < variables.size(); ++i) {
        TVariable& variable = *variables[i];
        auto* outer = new QWidget(FFlow);
        outer->setObjectName(Q("PnlFeature_" + variable.Name()));
        outer->setFixedHeight(30);
        auto* layout = new QVBoxLayout(outer);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new TFeatureButton(outer);
        button->setObjectName(Q("BtnFeature_" + variable.Name()));
        button->SetCaption(Q(variable.VarDesc()));
        button->setToolTip(Q(variable.VarHint()));
        layout->addWidget(button);
        // Inserting at count() − 1 places each row above the stretch, in the order of the
        // variables.
        FFlowLayout->insertWidget(FFlowLayout->count() - 1, outer);
        const TClick click = events[i];
        // The click is captured by value, and a null click is ignored when the button is pressed.
        connect(button, &TFeatureButton::clicked, this, [click, button] {
            if (click) click(button);
        });
        FButtons.push_back(std::make_unique<TFeatureButtonInfo>(outer, variable, button));
        TFeatureButtonInfo* info = FButtons.back().get();
        FEngine.BindReadOnly(variable, *TQtBoundControl::For(info), [info](const TVariableChange& change) {
            bool on;
            std::string hint;
            {
                // A bool variable is read through Enabled(); any other variable counts as on when
                // its integer value is nonzero. The widgets are set only after the lock is
                // released.
                TVariablesLockGuard lock(VariablesLock());
                auto* flag = dynamic_cast<TBoolVariable*>(change.Variable);
                on = flag ? flag->Enabled() : change.Variable->IntValue() != 0;
                hint = change.Variable->VarHint();
            }
            info->SetChecked(on);
            // Every section the worker copies marks these: an unchanged hint is neither made nor set
            // again (setting it sends the button a change event each time).
            if (const auto tip = info->ShownHint().Next(hint, on)) info->Button()->setToolTip(Q(*tip));
        });
    }
}

void TCtlFeaturesPanel::PrepareStandardFeaturesPanel() {
    std::vector<TVariable*> variables;
    std::vector<TClick> events;
    for (const TFeatureButtonDef& def : StandardFeatureButtons()) {
        TVariable* v = FUI.FindVariable(def.Variable);
        // A variable missing from the UI list is skipped together with its click, so the two lists
        // stay paired.
        if (!v) continue;
        variables.push_back(v);
        events.push_back([this, def](QWidget* sender) {
            if (!CheckFeaturesClickAllow()) return;
            // A confirmation is asked only for buttons whose definition asks for one; otherwise
            // the answer counts as yes.
            const bool answer = def.Ask == TFeatureAsk::None || CheckFeatureButtonClick(sender);
            if (FeatureClick(true, def.Ask, answer) != TFeatureClick::Run) return;
            // The action is looked up by the definition's target, and nothing happens without a
            // lookup function or a matching action.
            if (QAction* a = FActions ? FActions(def.Target) : nullptr) a->trigger();
        });
    }
    PrepareFeaturesPanel(variables, events);
    UpdateFeaturePanelColors();
}

void TCtlFeaturesPanel::UpdateFeaturePanelColors() {
    for (auto& info : FButtons) {
        TFeatureColors c = info->Colors();
        // Only the checked colour is replaced, chosen per variable name; the other colours kept by
        // the info stay.
        c.ColorChecked = StandardCheckedColor(info->Variable().Name());
        info->SetColors(c);
    }
}

void TCtlFeaturesPanel::ShowFeatureButton(const TVariable& variable, bool visible) {
    for (auto& info : FButtons)
        if (&info->Variable() == &variable) {
            // The whole row is hidden, not just the button, so it takes no height in the column;
            // only the first match is changed.
            info->Panel()->setVisible(visible);
            return;
        }
}

void TCtlFeaturesPanel::UpdateFeaturesPanel() { FMain->updateGeometry(); }

void TCtlFeaturesPanel::UpdateFeaturesPanelStrings() {
    for (auto& info : FButtons) {
        info->Button()->SetCaption(Q(info->Variable().VarDesc()));
        info->Button()->setToolTip(Q(info->Variable().VarHint()));
        // The binding's next update sets the hint with the option's state again.
        info->ShownHint().Forget();
    }
}

bool TCtlFeaturesPanel::CheckFeaturesClickAllow() {
    // Without a context function, the default context is checked, and a refused click beeps.
    const TClickContext c = FContext ? FContext() : TClickContext{};
    const bool allowed = FeaturesClickAllowed(c.OffLine, c.InjectorsTestActive, c.UpdateInProgress);
    if (!allowed && FBeep) FBeep();
    return allowed;
}

bool TCtlFeaturesPanel::CheckFeatureButtonClick(QWidget* sender) {
    // The click stays allowed when no handler is set or the sender is not one of this panel's
    // buttons; the handler may clear it.
    bool allowed = true;
    for (auto& info : FButtons)
        if (info->Button() == sender) {
            if (OnCheckFeatureClick) OnCheckFeatureClick(info->Variable(), allowed);
            break;
        }
    return allowed;
}

} // namespace tesk
