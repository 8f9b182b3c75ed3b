#pragma once
// A one-line edit that takes only the characters of a chosen kind (typed or pasted), with an
// optional button at its right edge whose click, or Enter, Up or Down, runs the button action;
// the calendar style opens a month calendar and writes the chosen date.
#include <QLineEdit>
#include <QToolButton>

#include "Widgets/core/EditFilter.h"

class QCalendarWidget;

namespace tesk {

enum class TYEditBtnStyle { bsCustom = 0, bsEllipsis = 1, bsCombo = 2, bsForm = 3, bsCalendar = 4 };

enum TFilterKey { fkUpArrow = 1, fkDownArrow = 2, fkReturn = 4 };
inline constexpr int kAllFilterKeys = fkUpArrow | fkDownArrow | fkReturn;

class TYEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int EditCharsType READ EditCharsTypeValue WRITE SetEditCharsTypeValue)
    Q_PROPERTY(QString EditAddValidChars READ EditAddValidChars WRITE SetEditAddValidChars)
    Q_PROPERTY(int FilterKeys READ FilterKeys WRITE SetFilterKeys)
    Q_PROPERTY(bool ButtonActive READ ButtonActive WRITE SetButtonActive)
    Q_PROPERTY(bool ButtonDropDown READ ButtonDropDown WRITE SetButtonDropDown)
    Q_PROPERTY(QString ButtonHint READ ButtonHint WRITE SetButtonHint)
    Q_PROPERTY(int ButtonStyle READ ButtonStyleValue WRITE SetButtonStyleValue)

public:
    static constexpr int kButtonWidth = 16;

    explicit TYEdit(QWidget* parent = nullptr);

    TYCharsType EditCharsType() const { return FCharsType; }
    void SetEditCharsType(TYCharsType type);
    int EditCharsTypeValue() const { return static_cast<int>(FCharsType); }
    void SetEditCharsTypeValue(int value);
    QString EditAddValidChars() const { return FValidChars; }
    void SetEditAddValidChars(const QString& chars);
    int FilterKeys() const { return FFilterKeys; }
    void SetFilterKeys(int keys) { FFilterKeys = keys; }

    QToolButton* Button() const { return FButton; }
    bool ButtonActive() const { return FButtonActive; }
    void SetButtonActive(bool active);
    bool ButtonDropDown() const { return FButton->isCheckable(); }
    void SetButtonDropDown(bool dropDown) { FButton->setCheckable(dropDown); }
    QString ButtonHint() const { return FButton->toolTip(); }
    void SetButtonHint(const QString& hint) { FButton->setToolTip(hint); }
    TYEditBtnStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TYEditBtnStyle style);
    int ButtonStyleValue() const { return static_cast<int>(FButtonStyle); }
    void SetButtonStyleValue(int value);
    // A glyph of the caller's own switches the style to bsCustom.
    void SetButtonGlyph(const QPixmap& glyph);

    // The separators the float, date and time kinds accept (the locale's by default).
    void SetSeparators(const TEditSeparators& separators);
    TEditSeparators Separators() const { return FSeparators; }

    // The text as it was before the change being judged, and whether a user's event made it.
    QString LastText() const { return FLastText; }
    bool InUserEdit() const { return FUserEdit; }

    // The open calendar of the calendar style, or null.
    QCalendarWidget* Calendar() const { return FCalendar; }

    // Runs the button action: the calendar for bsCalendar (ButtonClicked follows once it
    // closes), else ButtonClicked at once.
    virtual void ButtonAction();

signals:
    void ButtonClicked();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateLayout();
    void UpdateValidator();
    void OpenCalendar();
    void CloseCalendar(bool selected);

    QToolButton* FButton;
    QCalendarWidget* FCalendar = nullptr;
    TYCharsType FCharsType = TYCharsType::etAll;
    QString FValidChars;
    int FFilterKeys = kAllFilterKeys;
    bool FButtonActive = true;
    TYEditBtnStyle FButtonStyle = TYEditBtnStyle::bsCustom;
    TEditSeparators FSeparators;
    QString FLastText;
    bool FUserEdit = false;
};

} // namespace tesk
