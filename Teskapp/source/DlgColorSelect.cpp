/*
 * Runs one shared modal colour picker that edits a variable through a `TColorSession`
 * (`FSession`). `ShowEditor` does the work in order: it starts the session, paints both colour
 * boxes, fits the dialog to the opener's font and screen, and runs `exec()`. A guard object then
 * hides the picker and ends the session however `exec()` returns. User input goes through
 * `SetColorNew`, which updates the session and repaints the new box. Preset buttons, clicks on the
 * two boxes and `done` all feed into this. `done` closes the session as confirmed or cancelled
 * before the dialog closes.
 */
#include "Teskapp/DlgColorSelect.h"

#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tesk {

namespace {

// The pointer lives in a function-local static, so it exists before first use. `QPointer` turns
// null once the picker is deleted, and `Instance` and `Shown` test it for that.
QPointer<TDlgColorSelect>& Picker() {
    static QPointer<TDlgColorSelect> picker;
    return picker;
}


} // namespace

TDlgColorSelect& TDlgColorSelect::Instance() {
    // Created on the first call. After deletion at shutdown the pointer is null again, so a later
    // call would build a new picker.
    if (!Picker()) {
        Picker() = new TDlgColorSelect;
        // The picker has no owner window: it goes with the application.
        qAddPostRoutine([] { delete Picker().data(); });
    }
    // Never null here: either the existing picker or the one just made.
    return *Picker();
}

// Returns null both when no picker has been made yet and when it exists but is hidden.
TDlgColorSelect* TDlgColorSelect::Shown() {
    TDlgColorSelect* p = Picker();
    return p && p->isVisible() ? p : nullptr;
}

TDlgColorSelect::TDlgColorSelect() : QDialog(nullptr) {
    setObjectName("DlgColorSelect");
    setMinimumSize(250, 270);
    QFont f = font();
    f.setPointSize(9);
    f.setBold(true);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    auto* panels = new QGridLayout;
    FLblOld = new QLabel(this);
    FLblNew = new QLabel(this);
    FPnlColorOld = new QLabel(this);
    FPnlColorOld->setObjectName("PnlColorOld");
    FPnlColorNew = new QLabel(this);
    FPnlColorNew->setObjectName("PnlColorNew");
    // Both boxes get the same setup: a filled background for `PaintPanel`'s palette, a hand
    // cursor, and this dialog as event filter, which turns their clicks into restore and edit.
    for (QLabel* panel : {FPnlColorOld, FPnlColorNew}) {
        panel->setAutoFillBackground(true);
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumHeight(40);
        panel->setFrameShape(QFrame::Panel);
        // The colour's caption keeps clear of the box's edges, also at its widest ("RGB: (255,255,255)").
        panel->setMargin(6);
        panel->setCursor(Qt::PointingHandCursor);
        panel->installEventFilter(this);
    }
    panels->addWidget(FLblOld, 0, 0);
    panels->addWidget(FLblNew, 0, 1);
    panels->addWidget(FPnlColorOld, 1, 0);
    panels->addWidget(FPnlColorNew, 1, 1);
    layout->addLayout(panels);
    auto* grid = new QGridLayout;
    // Button i sits at row i / 4 and column i % 4, so the 12 buttons form three rows of four;
    // button 5 goes to row 1, column 1.
    for (size_t i = 0; i < FButtons.size(); ++i) {
        const TPresetColor& preset = PresetColors()[i];
        auto* button = new QPushButton(this);
        button->setObjectName(QString("BtnColor%1").arg(i + 1));
        button->setMinimumSize(40, 32);
        // Without autoDefault a focused preset does not take Return from `BtnOk`, which stays the
        // default button.
        button->setAutoDefault(false);
        button->setStyleSheet(QString("QPushButton { background-color: %1; border: 1px solid #606060; }"
                                      "QPushButton:focus { border: 3px solid #202020; }")
                                  .arg(ToQColor(preset.Color).name()));
        button->installEventFilter(this);
        // The lambda captures the preset's colour by value, so a click only sets the new colour;
        // it neither accepts nor closes.
        connect(button, &QPushButton::clicked, this, [this, color = preset.Color] { SetColorNew(color); });
        grid->addWidget(button, static_cast<int>(i / 4), static_cast<int>(i % 4));
        FButtons[i] = button;
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    FBtnOk = new QPushButton(this);
    FBtnOk->setObjectName("BtnOk");
    FBtnOk->setDefault(true);
    FBtnCancel = new QPushButton(this);
    FBtnCancel->setObjectName("BtnCancel");
    connect(FBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(FBtnOk);
    buttons->addWidget(FBtnCancel);
    layout->addLayout(buttons);
    // Run once here with the current language; `ShowEditor` runs it again before each show.
    RetranslateUI();
}

void TDlgColorSelect::RetranslateUI() {
    setWindowTitle(Q(_("Select color")));
    FLblOld->setText(Q(_("Current color:")));
    FLblNew->setText(Q(_("New color:")));
    FPnlColorOld->setToolTip(Q(_("Restore color")));
    FPnlColorNew->setToolTip(Q(_("Edit color...")));
    for (size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->setToolTip(Q(_(PresetColors()[i].Hint)));
    FBtnOk->setText(Q(_("OK")));
    FBtnCancel->setText(Q(_("Cancel")));
}

void TDlgColorSelect::PaintPanel(QLabel* panel, uint32_t color) {
    QPalette pal = panel->palette();
    const QColor c = ToQColor(color);
    pal.setColor(QPalette::Window, c);
    // The caption colour depends on the fill's lightness: white (lightness 255) gets black text
    // and black (lightness 0) gets white text.
    pal.setColor(QPalette::WindowText, c.lightness() > 128 ? Qt::black : Qt::white);
    panel->setPalette(pal);
    panel->setText(Q(ColorCaption(color)));
}

void TDlgColorSelect::SetColorOld(uint32_t color) {
    FSession.SetColorOld(color);
    PaintPanel(FPnlColorOld, color);
}

void TDlgColorSelect::SetColorNew(uint32_t color) {
    FSession.SetColorNew(color);
    PaintPanel(FPnlColorNew, color);
}

bool TDlgColorSelect::ShowEditor(QWidget* control, TVariable* variable, TVariableChangeEvent onColorChange) {
    TDlgColorSelect& picker = Instance();
    // Retranslated at every opening, so a language change made while the picker was hidden shows
    // the next time it opens.
    picker.RetranslateUI();
    // The session must begin before the boxes are painted: `ColorOld` and `ColorNew` read from it.
    picker.FSession.Begin(variable, std::move(onColorChange));
    picker.PaintPanel(picker.FPnlColorOld, picker.ColorOld());
    picker.PaintPanel(picker.FPnlColorNew, picker.ColorNew());
    // Without a control, the picker takes the font of the active window, if there is one.
    QWidget* form = control ? control->window() : QApplication::activeWindow();
    if (form) picker.setFont(form->font());
    // The boxes' row keeps the room it measured for the last captions until the layout is
    // activated, which adjustSize does only after measuring: the picker would keep its last size.
    picker.layout()->activate();
    picker.adjustSize();
    // The position is the control's point (20, 20) in global coordinates. It is then moved by
    // `PlaceOnScreen` into the available area of the control's screen, or of the primary screen
    // when there is no control. Without a control the start point is the picker's last position.
    QPoint at = control ? control->mapToGlobal(QPoint(20, 20)) : picker.pos();
    if (QScreen* screen = control ? control->screen() : QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const TRect placed = PlaceOnScreen(at.x(), at.y(), picker.width(), picker.height(),
                                           {area.x(), area.y(), area.width(), area.height()});
        at = QPoint(placed.X, placed.Y);
    }
    picker.move(at);
    // This guard's destructor runs on every way out of this function, including an exception from
    // `exec()`. So the picker is hidden and its session ended even then.
    struct End {
        TDlgColorSelect& picker;
        // Neither the variable nor the opener's handler outlives this edit.
        ~End() {
            picker.hide();
            picker.FSession.End();
        }
    } end{picker};
    picker.exec();
    // The return value is read before `end`'s destructor runs, so `Confirmed` still sees the
    // session that `exec()` finished.
    return picker.Confirmed();
}

void TDlgColorSelect::CancelForm() {
    // Does nothing when hidden, so callers may call it without checking visibility first.
    if (isVisible()) reject();
}

void TDlgColorSelect::done(int result) {
    if (FSession.Active()) {
        // Only while a session is active; `done` can also run with no `ShowEditor` call in
        // progress. The new box is repainted from the session afterwards, so it shows whatever
        // colour the session holds after closing.
        FSession.Close(result == QDialog::Accepted);
        PaintPanel(FPnlColorNew, FSession.ColorNew());
    }
    QDialog::done(result);
}

void TDlgColorSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Clears the default flag that buttons may have gained while focused. That way Return always
    // means OK.
    for (QPushButton* b : FButtons) b->setDefault(false);
    FBtnOk->setDefault(true);
    QWidget* focus = FBtnOk;
    // The loop does not stop at a match: if several presets equal the new colour, the last one
    // gets focus. With no match, focus stays on `BtnOk`.
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (PresetColors()[i].Color == ColorNew()) focus = FButtons[i];
    SetFocusControl(focus);
}

bool TDlgColorSelect::eventFilter(QObject* watched, QEvent* event) {
    // A double click on a preset also fires its clicked signal, which sets the colour; setting it
    // here again and accepting makes a double click choose and close in one step.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (size_t i = 0; i < FButtons.size(); ++i)
            if (watched == FButtons[i]) {
                SetColorNew(PresetColors()[i].Color);
                accept();
                return true;
            }
    }
    // Only a left-button release counts, so right clicks and presses do nothing here.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == FPnlColorOld) {
            SetColorNew(ColorOld());
            return true;
        }
        if (watched == FPnlColorNew) {
            // The standard Qt colour dialog starts at the current new colour. Cancelling it
            // returns an invalid colour, which leaves the choice unchanged.
            const QColor chosen = QColorDialog::getColor(ToQColor(ColorNew()), this, Q(_("Select color")));
            if (chosen.isValid()) SetColorNew(FromQColor(chosen));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tesk
