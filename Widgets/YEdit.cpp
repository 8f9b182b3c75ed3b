/*
 * A one-line edit with a tool button at its right edge, in which only changes that come from user
 * events are checked against a character rule. `event` raises a flag around keyboard,
 * input-method, drop, middle-click and context-menu handling, and the validator reads that flag. A
 * `textChanged` hook stores the text the validator compares the next change against. The button
 * click and the filtered keys lead into `ButtonAction`. For the calendar style that opens a popup
 * the edit owns, and every way of closing the popup goes through `CloseCalendar`. `UpdateLayout`
 * has to run again after any change of size or button state, so the button and the text margin
 * stay in step.
 */
#include "Widgets/YEdit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QScopedValueRollback>
#include <QValidator>

#include "Widgets/Glyphs.h"
#include "Widgets/core/ControlLayout.h"

namespace tesk {

namespace {
// Judges every character a user's change brings in, so pastes and drops meet the same rule as
// typing; text the program sets is its own business. A refused change beeps.
class TCharsValidator : public QValidator {
public:
    // Parenting the validator to the edit lets Qt delete it along with the edit.
    TCharsValidator(TYEdit* edit) : QValidator(edit), FEdit(edit) {}
    State validate(QString& input, int&) const override {
        // Text that the program sets, such as `setText` from the calendar, is accepted unchecked,
        // because `FUserEdit` is true only inside the events that `TYEdit::event` wraps.
        if (!FEdit->InUserEdit()) return Acceptable;
        // The old text and the proposed text are both handed over, so the rule can judge only what
        // the change brings in, using the edit's current type, extra characters and separators.
        if (EditChangeAllowed(FEdit->EditCharsType(), FEdit->EditAddValidChars().toStdU32String(),
                              FEdit->LastText().toStdU32String(), input.toStdU32String(), FEdit->Separators()))
            return Acceptable;
        // Returning `Invalid` makes `QLineEdit` drop the change, leaving the text as it was.
        QApplication::beep();
        return Invalid;
    }

private:
    TYEdit* FEdit;
};

// Takes the first code point rather than the first UTF-16 unit; an empty text gives the fallback.
char32_t FirstChar(const QString& text, char32_t fallback) {
    const std::u32string s = text.toStdU32String();
    return s.empty() ? fallback : s.front();
}

// Gives the glyph name for `EditButtonGlyph`; `bsCustom` gives an empty string, which
// `SetButtonStyle` never asks for.
const char* StyleName(TYEditBtnStyle style) {
    switch (style) {
    case TYEditBtnStyle::bsEllipsis: return "bsEllipsis";
    case TYEditBtnStyle::bsCombo: return "bsCombo";
    case TYEditBtnStyle::bsForm: return "bsForm";
    case TYEditBtnStyle::bsCalendar: return "bsCalendar";
    case TYEditBtnStyle::bsCustom: break;
    }
    return "";
}
} // namespace

TYEdit::TYEdit(QWidget* parent) : QLineEdit(parent), FButton(new QToolButton(this)) {
    const QLocale locale;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    QChar dateSeparator = '/';
    // The date separator is the first non-letter of the short date format: "dd.MM.yyyy" gives '.',
    // and a format with no non-letter keeps '/'.
    for (QChar c : shortDate)
        if (!c.isLetter()) {
            dateSeparator = c;
            break;
        }
    // The order is decimal point (falling back to '.'), then date separator, then ':' for time.
    FSeparators = {FirstChar(locale.decimalPoint(), U'.'), dateSeparator.unicode(), U':'};
    FButton->setObjectName("Button");
    FButton->setCursor(Qt::ArrowCursor);
    // With no focus of its own, the button leaves the caret in the text while it is clicked.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setAutoRaise(false);
    connect(FButton, &QToolButton::clicked, this, [this] { ButtonAction(); });
    setValidator(new TCharsValidator(this));
    // The edit's own text already holds a change while it is judged: keep the text before it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { FLastText = text; });
    UpdateLayout();
}

void TYEdit::SetEditCharsType(TYCharsType type) {
    FCharsType = type;
    UpdateValidator();
}

void TYEdit::SetEditCharsTypeValue(int value) {
    // Values outside 0..etTime, for instance from a property, are ignored and the current type
    // stays.
    if (value >= 0 && value <= static_cast<int>(TYCharsType::etTime)) SetEditCharsType(static_cast<TYCharsType>(value));
}

void TYEdit::SetEditAddValidChars(const QString& chars) {
    FValidChars = chars;
    UpdateValidator();
}

void TYEdit::SetSeparators(const TEditSeparators& separators) {
    FSeparators = separators;
    UpdateValidator();
}

void TYEdit::UpdateValidator() {
    // The validator reads the rule from the edit at each change; text already there stays.
}

void TYEdit::SetButtonActive(bool active) {
    FButtonActive = active;
    // An inactive button is hidden and disabled, and `UpdateLayout` then removes the text margin.
    FButton->setEnabled(active);
    FButton->setVisible(active);
    UpdateLayout();
}

void TYEdit::SetButtonStyle(TYEditBtnStyle style) {
    FButtonStyle = style;
    // `bsCustom` keeps whatever icon is set, so choosing it does not wipe a glyph set by
    // `SetButtonGlyph`.
    if (style != TYEditBtnStyle::bsCustom) FButton->setIcon(QIcon(EditButtonGlyph(StyleName(style))));
    FButton->update();
}

void TYEdit::SetButtonStyleValue(int value) {
    // 0 selects `bsCustom`; values outside 0..bsCalendar are ignored.
    if (value >= 0 && value <= static_cast<int>(TYEditBtnStyle::bsCalendar))
        SetButtonStyle(static_cast<TYEditBtnStyle>(value));
}

void TYEdit::SetButtonGlyph(const QPixmap& glyph) {
    // Sets the field directly, because going through `SetButtonStyle` would not change the icon to
    // the caller's glyph.
    FButtonStyle = TYEditBtnStyle::bsCustom;
    FButton->setIcon(QIcon(glyph));
}

void TYEdit::UpdateLayout() {
    // A framed 100x24 edit gives bounds {80,0,16,20}. Shifted by 2, the button covers x 82..97 and
    // y 2..21, inside the frame.
    const TBounds b = EditButtonBounds(FButtonActive, hasFrame(), width(), height(), kButtonWidth);
    FButton->setGeometry(b.left + (hasFrame() ? 2 : 0), b.top + (hasFrame() ? 2 : 0), b.width, b.height);
    // Text never runs under the button.
    setTextMargins(0, 0, FButtonActive ? kButtonWidth + 2 : 0, 0);
}

void TYEdit::resizeEvent(QResizeEvent* event) {
    // The base handler runs first so that `width()` and `height()` already hold the new size.
    QLineEdit::resizeEvent(event);
    UpdateLayout();
}

bool TYEdit::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::MouseButtonRelease: // the selection paste of the middle button
    case QEvent::ContextMenu: {      // the menu's Paste runs inside
        // The rollback restores the previous value of `FUserEdit` when the base handler returns,
        // which also covers events nested inside it.
        const QScopedValueRollback<bool> userEdit(FUserEdit, true);
        return QLineEdit::event(event);
    }
    default: return QLineEdit::event(event);
    }
}

void TYEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // `FFilterKeys` is a bitmask of the `TFilterKey` values, and all three are set by default.
    if ((enter && (FFilterKeys & fkReturn)) || (key == Qt::Key_Up && (FFilterKeys & fkUpArrow)) ||
        (key == Qt::Key_Down && (FFilterKeys & fkDownArrow))) {
        ButtonAction();
        // Accepting the event stops the key from travelling on to the parent.
        event->accept();
        return;
    }
    if (enter) {
        // Enter is never text; the dialog's default button may still take it.
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TYEdit::ButtonAction() {
    if (FButtonStyle == TYEditBtnStyle::bsCalendar) {
        OpenCalendar();
        return;
    }
    emit ButtonClicked();
}

void TYEdit::OpenCalendar() {
    // A second action while the popup is open does nothing.
    if (FCalendar) return;
    FCalendar = new QCalendarWidget(this);
    FCalendar->setObjectName("Calendar");
    FCalendar->setWindowFlags(Qt::Popup);
    // `Qt::Popup` hides the calendar on a click outside it, and `WA_DeleteOnClose` deletes it once
    // closed, so `FCalendar` must be cleared before any close.
    FCalendar->setAttribute(Qt::WA_DeleteOnClose);
    FCalendar->setGridVisible(false);
    QFont font = this->font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    FCalendar->setFont(font);
    // Reads the text in the same short format that `CloseCalendar` writes; unparseable text leaves
    // the calendar's own default date selected.
    const QDate date = QLocale().toDate(text(), QLocale::ShortFormat);
    if (date.isValid()) FCalendar->setSelectedDate(date);
    FCalendar->adjustSize();
    const QPoint corner = mapToGlobal(QPoint(0, height() + 1));
    const QWidget* main = window();
    const int mainLeft = main ? main->mapToGlobal(QPoint(0, 0)).x() : 0;
    // For an edit at x 500, 100 wide, and a calendar 250 wide, the aligned left is 350. If the
    // main window starts at 400, the calendar goes to 500 instead.
    FCalendar->move(CalendarPopupLeft(corner.x(), width(), FCalendar->width(), mainLeft), corner.y());
    FCalendar->installEventFilter(this);
    connect(FCalendar, &QCalendarWidget::activated, this, [this] { CloseCalendar(true); });
    // Selecting the text shows that a chosen date will replace it.
    selectAll();
    FCalendar->show();
    FCalendar->setFocus();
}

bool TYEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FCalendar) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            CloseCalendar(false);
            // The event is consumed, so Escape reaches neither the calendar nor a dialog.
            return true;
        }
        // Losing the popup by a click elsewhere closes it unselected.
        if (event->type() == QEvent::Hide) {
            // Queuing lets the hide finish before the close runs. If Escape or activation has
            // closed the popup already, `FCalendar` is null and the call returns early.
            QMetaObject::invokeMethod(this, [this] { CloseCalendar(false); }, Qt::QueuedConnection);
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void TYEdit::CloseCalendar(bool selected) {
    QCalendarWidget* calendar = FCalendar;
    if (!calendar) return;
    // Clearing the field first makes any later `CloseCalendar` do nothing, and removing the filter
    // keeps the `close()` below from queuing another one.
    FCalendar = nullptr;
    calendar->removeEventFilter(this);
    if (selected) {
        // `setText` here runs outside any user event, so the validator lets the date through
        // whatever the character type is.
        setText(QLocale().toString(calendar->selectedDate(), QLocale::ShortFormat));
        selectAll();
    }
    calendar->close();
    setFocus();
    // `ButtonClicked` is emitted whether a date was chosen or the popup was dismissed.
    emit ButtonClicked();
}

} // namespace tesk
