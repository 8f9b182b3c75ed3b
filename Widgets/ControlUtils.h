#pragma once
// Control, grid-drawing and colour helpers the pages, dialogs and panels share. The arithmetic
// and the colours come from Widgets/core; these only apply them to widgets.
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include "Widgets/core/Colors.h"

class QAbstractButton;
class QCheckBox;
class QSpinBox;
class QLabel;
class QPainter;
class QTableWidget;
class QWidget;

namespace tesk {

// Every colour the program keeps, an edition's too: a system or default colour value resolves to
// the palette's window colour, so a panel painted with it never turns black.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

void CenterControlInParent(QWidget* control, bool fitToSquare);
void CenterControlsHorizInParent(QWidget* panel, const QVector<QWidget*>& controls);
// The nearest window among the control's parents (not the control itself), or null.
QWidget* FindParentForm(QWidget* control);
// Focuses the control only when it and all its parents are visible and enabled.
void SetFocusControl(QWidget* control);
// Copies the properties of a control cloned at run time: every property both declare that is
// readable, writable and designable, except objectName and the skipped ones; empty values are
// not copied, and a property the target refuses is passed over.
void CopyPublishedProperties(const QObject* source, QObject* target, const QStringList& skip = {});
// Sets a check box's state without firing its user signals.
void SafeSetChecked(QCheckBox* box, bool checked);
// An up-down beside a read-out of its value: only its arrows show (its position is not the value,
// and one control shows one number), and it takes no focus.
void ShowArrowsOnly(QSpinBox* upDown);
// Marks a Read/Write button whose changes are not written yet: bold red, and with updateImage
// the "modified" glyph; unmarked it takes its parent's font back and loses the glyph.
void SetModificationStatus(QAbstractButton* button, bool modified, bool updateImage);

// A disabled widget shows no tool tip, so a disabled control is covered by a transparent label
// that carries the reason as its tool tip. Enabling the control removes the label.
void EnableControls(QWidget* control, bool enable, bool enableChildren, const QString& disabledHint);
// The overlay covering the control, or null.
QLabel* ControlOverlay(QWidget* control);
// Every overlay takes its control's current bounds (after a dialog resizes).
void ResizeControlOverlays();
// Forgets the overlays inside parent (before it is destroyed).
void RemoveControlOverlays(QWidget* parent);

// Grid cells: blue when active, green when selected, else white; text 2 pixels in.
void DrawStringGridCell(QPainter& painter, const QRect& rect, const QString& text, const QColor& textColor,
                        bool active, bool selected);
// The cell in its correction colour (grey at 0, red towards max, green towards min).
void DrawStringGridCorrectionQuarn(QPainter& painter, const QRect& rect, const QString& text, double correction,
                                   double min, double max);
// Text on a transparent background, the rectangle's left and top moved by dx and dy.
void DrawStringGridCellText(QPainter& painter, const QRect& rect, const QString& text, int dx, int dy,
                            Qt::Alignment alignment);
void DrawStringGridCellTextCentered(QPainter& painter, const QRect& rect, const QString& text);

// Grid sizing: the columns (rows) fill the viewport exactly. A table's grid line is drawn inside
// its sections, so no line width is taken off here.
void ResizeStringGridColumnsEqual(QTableWidget* grid, int columns);
void ResizeStringGridRowsEqual(QTableWidget* grid, int rows);
void ResizeStringGridColumnsPercent(QTableWidget* grid, const QVector<double>& fractions);
void ResizeStringGridRowsEqualFont(QTableWidget* grid, int rowHeightDelta);

} // namespace tesk
