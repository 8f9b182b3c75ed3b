/*
 * The Qt side of the recorder's values panel. Each channel gets one framed row with a description
 * button, a marker button that opens the channel menu, a graph checkbox and a bold value label,
 * placed in one or two grid columns. The row data lives in FModel, and PrepareValuesPanel keeps
 * FWidgets parallel to FModel.Rows(), so most methods index both by the same row. For OBD channels
 * a row can mirror a page's enable checkbox, found through the allows bindings and wired through
 * the binding engine. Values are refreshed per tick from cached twin variables under the variables
 * lock, and fonts follow the row heights.
 */
#include "ui/CtlRecorderPanel.h"

#include "Binding/Binding.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Recorder/RecorderBuffer.h"
#include "ui/QtBoundControl.h"
#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"
#include "Widgets/ResizeHelper.h"
#include "Widgets/core/ControlLayout.h"

#include <QEvent>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace tesk {

namespace {

bool IsOBDCategory(const std::string& category)
{
    // The category is compared after trimming and is case sensitive: " OBD " matches, "obd" does
    // not.
    return QString::fromStdString(category).trimmed() == "OBD";
}

// The room a description button writes in: its face less the frame.
QSize DescRoom(const QToolButton& button)
{
    // Six pixels less in width and two less in height, never below 1, so a collapsed button still
    // gives a positive room.
    return {std::max(button.width() - 6, 1), std::max(button.height() - 2, 1)};
}

// A description that does not fit its narrow column takes a smaller font or two lines, whichever
// lets it be written larger; text() and the hint keep it on one line. The fit is measured when the
// text, the font or the size changes, so a paint only draws. The form translator writes the text
// through QAbstractButton::setText, past SetText, so a text other than the fitted one is fitted
// before it is drawn.
class TDescButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    void SetText(const QString& text)
    {
        // An unchanged text skips the refit, which measures fonts.
        if (text == this->text()) return;
        setText(text);
        Refit();
    }
    const std::pair<QFont, QString>& Shown() const
    {
        // Refits lazily when the text was changed past SetText, so paint always draws a fit made
        // for the current text.
        if (text() != FFittedText) Refit();
        return FShown;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QToolButton::resizeEvent(event);
        // A new size means a new room, so the fit is redone after the base class has handled the
        // resize.
        Refit();
    }
    void changeEvent(QEvent* event) override
    {
        QToolButton::changeEvent(event);
        if (event->type() == QEvent::FontChange) Refit();
    }
    void paintEvent(QPaintEvent*) override
    {
        // Paints the tool button with the fitted font and text in place of the button's own, which
        // stay on one line for text() and the hint.
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const auto& [font, shown] = Shown();
        option.font = font;
        option.fontMetrics = QFontMetrics(font);
        option.text = shown;
        painter.setFont(font);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    void Refit() const
    {
        // Refit is const because Shown calls it from paint; the cache members are mutable for that
        // reason.
        FFittedText = text();
        FShown = FittedDescription(*this);
    }

    mutable QString FFittedText;
    mutable std::pair<QFont, QString> FShown;
};

} // namespace

std::pair<QFont, QString> FittedDescription(const QToolButton& button)
{
    // The two measures give FitTextLines the width of a line and the line height at any point
    // size, using a copy of the button's font, and the chosen size is then set on that font. The
    // starting size is raised to 6.0 when the font is smaller, or when it is pixel-sized and
    // pointSizeF reads -1.
    QFont font = button.font();
    const QSize room = DescRoom(button);
    const auto at = [&font](double size) {
        QFont f = font;
        f.setPointSizeF(size);
        return QFontMetrics(f);
    };
    const TFittedText fitted = FitTextLines(
        button.text().toStdString(), std::max(font.pointSizeF(), 6.0), 6, 0.5, room.width(), room.height(),
        [&at](const std::string& line, double size) { return at(size).horizontalAdvance(Q(line)); },
        [&at](double size) { return at(size).height(); });
    font.setPointSizeF(fitted.Size);
    return {font, Q(fitted.Text)};
}

std::pair<QFont, QString> ShownDescription(const QToolButton& button)
{
    if (const auto* desc = dynamic_cast<const TDescButton*>(&button)) return desc->Shown();
    // Any other tool button shows its own font and text unchanged.
    return {button.font(), button.text()};
}

// Builds only the empty frame, the grid and the menu; the rows are created later by
// PrepareValuesPanel.
TCtlRecorderPanel::TCtlRecorderPanel(TDataRecorder& recorder, QWidget* parent) : QWidget(parent), FRecorder(recorder)
{
    setObjectName("CtlRecorderPanel");
    FPanel = new QFrame(this);
    FPanel->setObjectName("PnlRecValues");
    auto* layout = new QVBoxLayout(FPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    FGridPanel = new QWidget(FPanel);
    FGridPanel->setObjectName("ValuesGrid");
    FGrid = new QGridLayout(FGridPanel);
    FGrid->setContentsMargins(0, 0, 0, 0);
    FGrid->setSpacing(0);
    layout->addWidget(FGridPanel);
    FMenu = new QMenu(this);
    FMenu->setObjectName("PopMnChannels");
}

const TVariableRecList& TCtlRecorderPanel::Variables() const
{
    // The model's variables type decides which list applies; variable indices used by the menu and
    // by SelectVariableForChannel refer to this list.
    return FModel.VariablesType() == RECORDER_ALL_VARIABLES ? FRecorder.AllVariables() : FRecorder.CurrentVariables();
}

const TVariable* TCtlRecorderPanel::Lookup(const std::string& name) const
{
    // A lookup set from outside takes precedence. Otherwise the name is matched against the rows'
    // recorded channels and their Source is returned, or nullptr when no row matches.
    if (FLookup) return FLookup(name);
    for (const TRecRow& row : FModel.Rows())
        if (row.ARec && row.Name() == name) return row.ARec->Source;
    return nullptr;
}

void TCtlRecorderPanel::BuildRow(int i)
{
    const QString n = QString::number(i);
    TRecRowWidgets w;
    w.APanel = new QFrame(FGridPanel);
    w.APanel->setObjectName("PnlValue_Rec" + n);
    w.APanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* outer = new QVBoxLayout(w.APanel);
    outer->setContentsMargins(1, 1, 1, 2);
    outer->setSpacing(0);

    w.BPanel = new QFrame(w.APanel);
    w.BPanel->setObjectName("PnlDesc_Rec" + n);
    w.BPanel->setFixedHeight(17);
    auto* strip = new QHBoxLayout(w.BPanel);
    strip->setContentsMargins(1, 0, 1, 0);
    strip->setSpacing(0);
    w.CAllow = new QCheckBox(w.BPanel);
    w.CAllow->setObjectName("ChBValueAllow_Rec" + n);
    w.CAllow->setFixedWidth(13);
    // Tag -1 marks the box as unbound; ReleaseAllow unbinds only a box whose Tag holds a row
    // index.
    w.CAllow->setProperty("Tag", -1);
    w.CAllow->hide();
    w.BDesc = new TDescButton(w.BPanel);
    w.BDesc->setObjectName("SpBValueDesc_Rec" + n);
    w.BDesc->setAutoRaise(true);
    w.BDesc->setCursor(Qt::PointingHandCursor);
    w.BDesc->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The Tag holds the row number counted from 1.
    w.BDesc->setProperty("Tag", i + 1);
    w.ImgMarker = new QToolButton(w.BPanel);
    w.ImgMarker->setObjectName("ImgMarker_Rec" + n);
    w.ImgMarker->setArrowType(Qt::DownArrow);
    w.ImgMarker->setAutoRaise(true);
    w.ImgMarker->setFixedSize(8, 17);
    w.ImgMarker->setCursor(Qt::PointingHandCursor);
    w.ImgMarker->setToolTip(Q(_("Click to select parameter")));
    strip->addWidget(w.CAllow);
    strip->addWidget(w.BDesc, 1);
    strip->addWidget(w.ImgMarker);
    outer->addWidget(w.BPanel);

    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(0);
    w.CVisible = new QCheckBox(w.APanel);
    w.CVisible->setObjectName("ChBValueVisible_Rec" + n);
    w.CVisible->setFixedWidth(13);
    w.CVisible->setChecked(true);
    w.CVisible->setToolTip(Q(_("Show or hide graph")));
    w.AValue = new QLabel("---", w.APanel);
    w.AValue->setObjectName("PnlValueDesc_Rec" + n);
    w.AValue->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Its font follows the row's height, so the font must not hold the row up when the window
    // gets smaller.
    w.AValue->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    QFont bold = w.AValue->font();
    bold.setBold(true);
    w.AValue->setFont(bold);
    valueRow->addWidget(w.CVisible, 0, Qt::AlignBottom);
    valueRow->addWidget(w.AValue, 1);
    outer->addLayout(valueRow, 1);

    // Both buttons open the channel menu for this row. Because i is captured by value, it stays
    // right only while rows are added and removed at the end.
    connect(w.BDesc, &QToolButton::clicked, this, [this, i] { PopupMenu(i); });
    connect(w.ImgMarker, &QToolButton::clicked, this, [this, i] { PopupMenu(i); });
    // Stores the graph flag on the model row, then asks for both a data refresh and a redraw.
    connect(w.CVisible, &QCheckBox::clicked, this, [this, i](bool checked) {
        FModel.Rows()[static_cast<size_t>(i)].GraphShown = checked;
        FModel.RequireRefresh();
        FModel.RequireRedraw();
    });
    FWidgets.push_back(w);
}

void TCtlRecorderPanel::PrepareValuesPanel(int panelCount, bool extendedStyle)
{
    // The model is resized first, so its rows exist before the loop below writes GraphShown.
    // Surplus rows are then deleted from the end, their children going with the frame, and missing
    // rows are built.
    FModel.PrepareValuesPanel(panelCount, extendedStyle, Variables());
    while (static_cast<int>(FWidgets.size()) > panelCount) {
        delete FWidgets.back().APanel;
        FWidgets.pop_back();
    }
    for (int i = static_cast<int>(FWidgets.size()); i < panelCount; ++i) BuildRow(i);
    for (int i = 0; i < panelCount; ++i) {
        TRecRowWidgets& w = FWidgets[static_cast<size_t>(i)];
        w.CVisible->setVisible(extendedStyle);
        // The checkbox holds the choice, so a kept row keeps its graph flag across a rebuild and a
        // new row starts shown.
        FModel.Rows()[static_cast<size_t>(i)].GraphShown = w.CVisible->isChecked();
        const TColor color = FModel.SelectVariableColor(i);
        w.AValue->setStyleSheet(QString("color: %1").arg(ToQColor(color).name()));
    }
    ShowTwinValuePanels();
}

bool TCtlRecorderPanel::SelectVariableForChannel(int row, int variableIndex)
{
    // The view is left unchanged when the model refuses the selection.
    if (!FModel.SelectVariableForChannel(row, variableIndex, Variables())) return false;
    FWidgets[static_cast<size_t>(row)].AValue->setStyleSheet(
        QString("color: %1").arg(ToQColor(FModel.SelectVariableColor(row)).name()));
    return true;
}

void TCtlRecorderPanel::SetTwinView(bool value)
{
    FModel.SetTwinView(value);
    ShowTwinValuePanels();
}

void TCtlRecorderPanel::ShowTwinValuePanels()
{
    // Each row panel is taken out of the grid and added again at the cell the model computes, then
    // shown or hidden as the model says.
    for (int i = 0; i < ValuesCount(); ++i) {
        const TRecRowCell cell = FModel.RowCell(i);
        QFrame* panel = FWidgets[static_cast<size_t>(i)].APanel;
        FGrid->removeWidget(panel);
        // Without the twin view the first column takes the rows and the second is empty.
        const int column = cell.Column == 0 && !FModel.TwinView() && FModel.ExtendedStyle() ? 1 : cell.Column;
        // Outside extended style every row goes into column 0, which then gets the full stretch of
        // 100 and column 1 none.
        FGrid->addWidget(panel, cell.Row, FModel.ExtendedStyle() ? column : 0);
        panel->setVisible(cell.Shown);
    }
    const auto percents = RecorderColumnPercents(FModel.TwinView() || !FModel.ExtendedStyle());
    FGrid->setColumnStretch(0, FModel.ExtendedStyle() ? percents[0] : 100);
    FGrid->setColumnStretch(1, FModel.ExtendedStyle() ? percents[1] : 0);
}

void TCtlRecorderPanel::SetAllowsBindings(const TRecAllowsBindings* bindings, QObject* owner, TBindingEngine* engine)
{
    // Only stored here; PrepareAllow makes the bindings per row. The pointers are held, not owned.
    FAllows = bindings;
    FAllowsOwner = owner;
    FEngine = engine;
}

void TCtlRecorderPanel::ReleaseAllow(TRecRowWidgets& w)
{
    // Unbinds only a box that was bound (its Tag holds a row) and only while an engine is known,
    // then clears the mirrored page box.
    if (w.CAllow->property("Tag").toInt() != -1 && FEngine != nullptr) FEngine->Unbind(*TQtBoundControl::For(w.CAllow));
    w.CAllow->setProperty("Tag", -1);
    w.OAllow = nullptr;
}

void TCtlRecorderPanel::PrepareAllow(int row)
{
    TRecRowWidgets& w = FWidgets[static_cast<size_t>(row)];
    ReleaseAllow(w);
    const TRecRow& r = FModel.Rows()[static_cast<size_t>(row)];
    if (!r.HasChannel() || !IsOBDCategory(r.ARec->Category) || !HasAllowsBindings() || FEngine == nullptr) {
        w.CAllow->setToolTip({});
        w.CAllow->hide();
        return;
    }
    w.CAllow->setToolTip(Q(_("Read from OBD")));
    const std::string name = r.Name();
    TBinding* found = nullptr;
    for (const auto& [variable, binding] : *FAllows)
        if (variable != nullptr && binding != nullptr && variable->Name() == name) found = binding;
    if (found == nullptr) return;
    auto* page = dynamic_cast<TQtBoundControl*>(found->Control());
    auto* other = page != nullptr ? qobject_cast<QCheckBox*>(page->Object()) : nullptr;
    if (other == nullptr) return;
    TVariable& allow = *found->Variable();
    QCheckBox* box = w.CAllow;
    // Binds the panel's box to the allow variable. The read handler mirrors the variable into the
    // box; the write handler, run on OnClick, passes the click on to the page's box.
    FEngine->BindReadWrite(
        allow, *TQtBoundControl::For(box),
        [this, row, box, &allow](const TVariableChange&) {
            // Blocked so that setting the box from code is not taken for a user click.
            const QSignalBlocker block(box);
            box->setChecked(UserRead([&allow] { return allow.IntValue() != 0; }));
            const TRecRowWidgets& rw = FWidgets[static_cast<size_t>(row)];
            // The panel's box is enabled only while the page's box exists, is enabled and is not
            // hidden.
            box->setEnabled(rw.OAllow && rw.OAllow->isEnabled() && !rw.OAllow->isHidden());
            UpdateAllowRow(row);
        },
        [this, row, box](const TVariableChange&) {
            // The page's own box writes the bit and the device, with its refusals.
            QPointer<QCheckBox> mirrored = FWidgets[static_cast<size_t>(row)].OAllow;
            if (!mirrored) return;
            if (mirrored->isChecked() != box->isChecked()) mirrored->click();
            // click() can run handlers that destroy the page box, so mirrored, a guarded pointer,
            // is checked again before use.
            if (mirrored && FEngine != nullptr) FEngine->ForceBindingEvent(*TQtBoundControl::For(mirrored));
            if (FEngine != nullptr) FEngine->ForceBindingEvent(*TQtBoundControl::For(box));
        },
        "OnClick", "CtlRecorderPanel");
    // The Tag now holds the row, which ReleaseAllow takes as the sign that a binding exists.
    box->setProperty("Tag", row);
    w.OAllow = other;
    // A recorded OBD value the device does not poll yet: ask for it.
    if (!other->isHidden() && !other->isChecked()) {
        other->click();
        // Checked again because the click may have cleared OAllow.
        if (w.OAllow) FEngine->ForceBindingEvent(*TQtBoundControl::For(other));
    }
    UpdateAllowRow(row);
    // Forced once so that the read handler sets the box's checked and enabled states right away.
    FEngine->ForceBindingEvent(*TQtBoundControl::For(box));
}

void TCtlRecorderPanel::UpdateAllowRow(int row)
{
    TRecRowWidgets& w = FWidgets[static_cast<size_t>(row)];
    // The panel's box is shown only while the page's box exists and is shown. The description's
    // tooltip is replaced only in the two problem cases below; otherwise it keeps the hint
    // RetranslateRows set.
    const bool shown = w.OAllow && !w.OAllow->isHidden();
    w.CAllow->setVisible(shown);
    const bool unavailable = FOfferContext && FOfferContext().OBDUnavailable;
    if (unavailable)
        w.BDesc->setToolTip(Q(_("No connection with OBD")));
    else if (!shown)
        w.BDesc->setToolTip(Q(_("OBD parameter unavailable")));
}

void TCtlRecorderPanel::RetranslateUI()
{
    // RetranslateRows holds the variables lock only inside itself, so the lock is released before
    // the bindings below run their handlers.
    RetranslateRows();
    // Binding runs the handlers, which read the variables under their own lock.
    for (int i = 0; i < ValuesCount(); ++i) PrepareAllow(i);
}

void TCtlRecorderPanel::RetranslateRows()
{
    TVariablesLockGuard lock(VariablesLock());
    // Clears what FShownValues remembers, as SetValueText does for one row, so no label is skipped
    // as unchanged on the next tick.
    FShownValues.ForgetAll();
    for (int i = 0; i < ValuesCount(); ++i) {
        const TRecRow& row = FModel.Rows()[static_cast<size_t>(i)];
        TRecRowWidgets& w = FWidgets[static_cast<size_t>(i)];
        w.CAllow->hide();
        w.CAllow->setToolTip({});
        const TVariable* variable = row.HasChannel() ? Lookup(row.Name()) : nullptr;
        // A row without a channel or a variable shows "---", hides its value label and drops its
        // tooltips.
        if (variable == nullptr) {
            for (QWidget* c : {static_cast<QWidget*>(w.APanel), static_cast<QWidget*>(w.AValue),
                               static_cast<QWidget*>(w.BDesc)})
                c->setToolTip({});
            w.AValue->setText("---");
            w.AValue->hide();
            // The cast holds because BuildRow creates every BDesc as a TDescButton.
            static_cast<TDescButton*>(w.BDesc)->SetText("---");
            if (w.LblDesc) w.LblDesc->setText("---");
            continue;
        }
        const std::string desc = RecorderRowDescription(Translate(variable->VarDesc()), Translate(variable->VarUnit()));
        // Without a hint text the tooltip is the bare translated description. With one, the
        // description and unit are joined to the hint with "|" and formatted as HTML.
        const std::string hint = variable->VarHint().empty()
                                     ? Translate(variable->VarDesc())
                                     : FormatHTMLHint(desc + "|" + Translate(variable->VarHint()));
        static_cast<TDescButton*>(w.BDesc)->SetText(Q(desc));
        if (w.LblDesc) {
            w.LblDesc->setText(Q(desc));
            w.LblDesc->setToolTip(Q(hint));
        }
        for (QWidget* c : {static_cast<QWidget*>(w.APanel), static_cast<QWidget*>(w.AValue), static_cast<QWidget*>(w.BDesc)})
            c->setToolTip(Q(hint));
        w.AValue->show();
    }
}

void TCtlRecorderPanel::UpdateValueLabels()
{
    // The UI-side twins, read under the lock the worker's copies take.
    TVariablesLockGuard lock(VariablesLock());
    for (int i = 0; i < ValuesCount(); ++i) {
        const TRecRow& row = FModel.Rows()[static_cast<size_t>(i)];
        if (!row.HasChannel()) continue;
        const TVariable* variable = RowTwin(i);
        if (!variable) continue;
        // Every tick comes here: a text as last shown is not converted and compared again.
        QLabel* label = FWidgets[static_cast<size_t>(i)].AValue;
        // The text is first compared against what FShownValues holds for the row; only then is it
        // converted to a QString, and it is set only if the label differs.
        if (FShownValues.Differs(static_cast<size_t>(i), label, variable->Formatted()))
            if (const QString text = Q(variable->Formatted()); label->text() != text) label->setText(text);
    }
}

const TVariable* TCtlRecorderPanel::RowTwin(int row)
{
    // Caches, per row, the variable that Lookup found, keyed by the row's Source. A new source or
    // an earlier miss triggers a new lookup, so a channel that appears later is found on a later
    // tick.
    if (static_cast<size_t>(row) >= FTwins.size()) FTwins.resize(static_cast<size_t>(row) + 1);
    TTwin& twin = FTwins[static_cast<size_t>(row)];
    const TRecRow& r = FModel.Rows()[static_cast<size_t>(row)];
    const TVariable* source = r.ARec ? r.ARec->Source : nullptr;
    if (twin.Source != source || twin.Found == nullptr) twin = {source, Lookup(r.Name())};
    return twin.Found;
}

void TCtlRecorderPanel::SetValueText(int row, const QString& text)
{
    // Rows out of range are ignored. The row's remembered value is forgotten so that the next tick
    // rewrites the label after this text.
    if (row < 0 || row >= ValuesCount()) return;
    FShownValues.Forget(static_cast<size_t>(row));
    QLabel* label = FWidgets[static_cast<size_t>(row)].AValue;
    if (label->text() != text) label->setText(text);
}

int TCtlRecorderPanel::FontSize(int row, int divider) const
{
    // Gives 8 for a row that does not exist.
    if (row < 0 || row >= ValuesCount()) return 8;
    const TRecRowWidgets& w = FWidgets[static_cast<size_t>(row)];
    return RecorderValueFontSize(std::max(w.BDesc->font().pointSize(), 1), w.AValue->height(), w.BPanel->height(),
                                 divider);
}

void TCtlRecorderPanel::UpdateDescPanels()
{
    for (TRecRowWidgets& w : FWidgets) {
        // The strip is at least 12 pixels high, and its font is derived from that height and held
        // between 6 and 12 points.
        const int strip = std::max(RecorderDescStripHeight(w.APanel->height()), 12);
        w.BPanel->setFixedHeight(strip);
        QFont font = w.BDesc->font();
        font.setPointSize(std::clamp(RecorderDescFontSize(strip), 6, 12));
        w.BDesc->setFont(font);
    }
}

void TCtlRecorderPanel::UpdateValueFonts()
{
    for (int i = 0; i < ValuesCount(); ++i) {
        QLabel* label = FWidgets[static_cast<size_t>(i)].AValue;
        QFont font = label->font();
        // FontSize with divider 3, plus 4, kept within 8 to 28 points; for example, a FontSize of
        // 10 gives 14.
        font.setPointSize(std::clamp(FontSize(i, 3) + 4, 8, 28));
        label->setFont(font);
    }
}

void TCtlRecorderPanel::PrepareControls(TResizeHelper* helper)
{
    // Hands every row widget to the helper as an ignored control, the mirrored page box included.
    if (helper == nullptr) return;
    for (const TRecRowWidgets& w : FWidgets)
        for (QWidget* c : {static_cast<QWidget*>(w.APanel), static_cast<QWidget*>(w.AValue),
                           static_cast<QWidget*>(w.BDesc), static_cast<QWidget*>(w.CAllow),
                           static_cast<QWidget*>(w.OAllow.data()), static_cast<QWidget*>(w.CVisible), static_cast<QWidget*>(w.ImgMarker)})
            helper->AddIgnoredControl(c, false, false);
}

// ---- Channel menu

void TCtlRecorderPanel::AddMenuItems(QMenu* menu, const std::vector<TRecMenuItem>& items)
{
    // Recurses into submenus; separators and submenus carry no action of their own.
    for (const TRecMenuItem& item : items) {
        if (item.Kind == TRecMenuItem::Separator) {
            menu->addSeparator()->setObjectName(Q(item.Name));
            continue;
        }
        if (item.Kind == TRecMenuItem::Submenu) {
            QMenu* sub = menu->addMenu(Q(item.Caption));
            AddMenuItems(sub, item.Items);
            continue;
        }
        QAction* action = menu->addAction(Q(item.Caption));
        action->setObjectName(Q(item.Name));
        action->setEnabled(item.Enabled);
        // Only channel entries are checkable, so Checked shows only on them.
        action->setCheckable(item.Kind == TRecMenuItem::Channel);
        action->setChecked(item.Checked);
        const int tag = item.Tag;
        switch (item.Kind) {
        case TRecMenuItem::Channel:
            connect(action, &QAction::triggered, this, [this, tag] {
                // Tags are one-based: FMenuTag 3 with tag 5 selects variable 4 for row 2. FMenuTag
                // is cleared after each use.
                if (tag > 0 && FMenuTag > 0) SelectVariableForChannel(FMenuTag - 1, tag - 1);
                FModel.RequireRefresh();
                FMenuTag = 0;
            });
            break;
        case TRecMenuItem::FindMax:
        case TRecMenuItem::FindMin: {
            const bool findMaximum = item.Kind == TRecMenuItem::FindMax;
            connect(action, &QAction::triggered, this, [this, tag, findMaximum] {
                // The find callback gets the variable index counted from 0 and whether the maximum
                // is wanted.
                if (tag > 0 && FOnFind) FOnFind(tag - 1, findMaximum);
                FModel.RequireRefresh();
                FMenuTag = 0;
            });
            break;
        }
        case TRecMenuItem::ResetDefaults:
            connect(action, &QAction::triggered, this, [this] {
                FMenuTag = 0;
                if (FOnReset) FOnReset();
            });
            break;
        default:
            break; // the no-connection entry does nothing
        }
    }
}

QMenu* TCtlRecorderPanel::PrepareMenu(int row)
{
    // The menu is rebuilt on every opening, so its entries follow the current variables and offer
    // context.
    FMenu->clear();
    FMenuTag = row + 1;
    // Without a context provider the default context is used; the panel's own visibility flags
    // override the provider's.
    TRecOfferContext context = FOfferContext ? FOfferContext() : TRecOfferContext{};
    context.MinMaxMenuVisible = FMinMaxMenuVisible;
    context.DefaultMenuVisible = FDefaultMenuVisible;
    // current is -1 for a row outside the panel.
    const int current = row >= 0 && row < ValuesCount() ? FModel.Rows()[static_cast<size_t>(row)].AIndex : -1;
    AddMenuItems(FMenu, BuildRecorderChannelMenu(Variables(), current, context));
    return FMenu;
}

void TCtlRecorderPanel::PopupMenu(int row)
{
    QMenu* menu = PrepareMenu(row);
    const QToolButton* button = FWidgets[static_cast<size_t>(row)].BDesc;
    // Pops up at the description button's top-left corner, shifted 2 pixels to the right.
    menu->popup(button->mapToGlobal(QPoint(2, 0)));
}

} // namespace tesk
