#pragma once
// The corrections map control: both banks' 12 x 12 maps on two tabs, each with its row and
// column axis, value buttons, reset, copy and the "Banks..." and "Configuration..." buttons,
// and the live operating point drawn in the tracking style of the controller. Its panel
// (PnlCorrsMap) is lent to the corrections page. It knows no variables: the host gives it values,
// axis texts and the operating point, and hears the user's edits and clicks.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "Widgets/core/CorrectionsMap.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tesk {

class TCtlCorrectionsMap : public QWidget {
    Q_OBJECT
public:
    explicit TCtlCorrectionsMap(QWidget* parent = nullptr);

    // bank: 1 or 2.
    QWidget* Panel() const { return FPanel; }
    QTabWidget* Tabs() const { return FTabs; }
    QTableWidget* Grid(int bank) const { return Bank(bank).grid; }
    QTableWidget* RowAxis(int bank) const { return Bank(bank).rowAxis; }
    QTableWidget* ColumnAxis(int bank) const { return Bank(bank).columnAxis; }
    QCheckBox* EnabledBox() const { return FEnabled; }
    QCheckBox* SmoothingBox() const { return FSmoothing; }
    QCheckBox* OverlapBox() const { return FOverlap; }
    QCheckBox* RelativeBox() const { return FRelative; }
    // Read and cleared by the corrections page's write, possibly on the polling thread.
    TMapBankFlags& BankFlags() { return FFlags; }
    const TMapValues& Values(int bank) const { return Bank(bank).values; }
    TMapStyle Style() const { return FStyle; }
    const TMapOperatingPoint& OperatingPoint() const { return FPoint; }

    // A value from the variable (held to [-127, 127]); redraws its cell only.
    void SetValue(int bank, int row, int column, int value);
    // Value cells show value + 127 in relative mode; the check box follows without firing.
    void SetRelative(bool relative);
    // The axis labels of a map type (1 to 6); another type leaves them empty.
    void SetMapType(int corrsType);
    // Both banks show bank 1's axis points.
    void SetAxisTexts(const QStringList& rows, const QStringList& columns);
    void SetCurrentCorrection(int bank, const QString& text);
    void SetBankCaption(int bank, const QString& text);
    // Redraws the six grids when the style or the point changed.
    void SetOperatingPoint(TMapStyle style, const TMapOperatingPoint& point);

    // Page operations: "Banks..." from release "B", "Configuration..." from "E" on a compatible
    // controller, all four enabled off-line.
    void UpdateGUIToHardware(bool compatible, const std::string& release);
    // A deactivated page forgets its edits' marks.
    void SetThreadOptions(bool pageActive);
    // Re-spreads the grid's cells (all grids for null).
    void UpdateControlSize(QWidget* control);

    // Whether a standard action may run now (a compatible, unlocked controller or off-line);
    // unset: always.
    std::function<bool()> Authorized;
    // Test seam; QApplication::beep otherwise.
    std::function<void()> Beep;

signals:
    // The user changed one value (buttons, keys, reset, copy); the bank's flag is set already.
    void valueEdited(int bank, int row, int column, int value);
    void relativeClicked(bool checked);
    void banksClicked();
    void configurationClicked();

private:
    friend class TMapCellDelegate;
    struct TBankControls {
        QWidget* tab = nullptr;
        QTableWidget* grid = nullptr;
        QTableWidget* rowAxis = nullptr;
        QTableWidget* columnAxis = nullptr;
        // The three grids' viewports, watched for resizes; compared by address only, so the filter
        // never calls into a grid that is being destroyed.
        std::array<QObject*, 3> viewports{};
        QLabel* rowType = nullptr;
        QLabel* columnType = nullptr;
        QLabel* current = nullptr;
        TMapValues values{};
    };
    TBankControls& Bank(int bank) { return FBanks[bank == 2 ? 1 : 0]; }
    const TBankControls& Bank(int bank) const { return FBanks[bank == 2 ? 1 : 0]; }
    void BuildBank(int bank);
    bool IsAuthorized() const { return !Authorized || Authorized(); }
    void DoBeep();
    TMapSelection Selection(int bank) const;
    // Writes the changed cells of next into the bank, reports them and marks the bank.
    void Apply(int bank, const TMapValues& next, bool markAlways);
    void ButtonClicked(int bank, TMapButton button);
    void CopyTo(int target);
    bool KeyPressed(int bank, QKeyEvent* event);
    void WriteCell(int bank, int row, int column);
    void RepaintGrids();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* FPanel;
    QTabWidget* FTabs;
    QCheckBox* FEnabled;
    QCheckBox* FSmoothing;
    QCheckBox* FOverlap;
    QCheckBox* FRelative;
    std::array<TBankControls, 2> FBanks;
    TMapBankFlags FFlags;
    TMapStyle FStyle = TMapStyle::Newer;
    TMapOperatingPoint FPoint;
    bool FRelativeMode = false;
};

} // namespace tesk
