#pragma once
// One row of the linear corrections control: labels, the two-row correction grid (breakpoints
// over values), the enable check box and the preset buttons. It knows no variables: the host
// gives it headers and values and hears the user's edits, clicks and presets.
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "Widgets/core/LinearCorrections.h"

class QCheckBox;
class QLabel;
class QTableWidget;

namespace tesk {

class TCorrectionRow : public QWidget {
    Q_OBJECT
public:
    explicit TCorrectionRow(TCorrectionCurve curve, QWidget* parent = nullptr);
    // Hiding the children while the row is destroyed moves the focus: the application's focus
    // signal must not reach a row that is half gone.
    ~TCorrectionRow() override;

    TCorrectionCurve Curve() const { return FCurve; }
    QTableWidget* Grid() const { return FGrid; }
    QCheckBox* CheckBox() const { return FCheck; }
    int EditColumn() const { return FEditColumn; }

    void SetHeader(const TCorrectionHeader& header);
    // A value from the variable; the column being edited keeps the user's text.
    void SetValue(int point, double value);
    void RefreshValues();
    // The enable option: hides or shows the grid and its companions; the check box follows
    // without firing.
    void SetCurveEnabled(bool enabled);
    void ResetEditing() { FEditColumn = -1; }
    // Test seam; QApplication::beep otherwise.
    std::function<void()> Beep;

signals:
    void valueEdited(int point, double value);
    void enableClicked(bool checked);
    void presetClicked(int index);

private:
    QMetaObject::Connection FFocusConnection;
    friend class TCorrectionDelegate;
    void SelectColumn(int column);
    void EditText(int column, const QString& text);
    void LeaveGrid();
    void ResizeGrid();
    void WriteCell(int column);
    bool eventFilter(QObject* watched, QEvent* event) override;

    TCorrectionCurve FCurve;
    QWidget* FLabels;
    QWidget* FSpacer;
    QWidget* FGridPanel;
    QWidget* FButtons;
    QTableWidget* FGrid;
    // Watched for resizes; compared by address only, so the filter never calls into a grid that is
    // being destroyed.
    QObject* FGridViewport = nullptr;
    QCheckBox* FCheck;
    std::array<double, kCorrectionPoints> FValues{};
    int FEditColumn = -1;
};

} // namespace tesk
