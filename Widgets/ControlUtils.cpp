/*
 * Applies the geometry, colours and grid sizes worked out in Widgets/core to Qt widgets, and keeps
 * the disabled-hint overlays. EnableControls makes each overlay as a transparent sibling label of
 * its control. A dynamic property links control and label in both directions, and a process-wide
 * list of guarded pointers holds every label. ResizeControlOverlays walks that list to keep each
 * label on its control, RemoveOverlay deletes a single label, and RemoveControlOverlays prunes the
 * list before a parent goes. The cell painters save and restore the painter, so the caller's pen
 * and brush survive each call.
 */
#include "Widgets/ControlUtils.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QMetaProperty>
#include <QPainter>
#include <QSignalBlocker>
#include <QTableWidget>

#include "Widgets/Glyphs.h"
#include "Widgets/core/ControlLayout.h"
#include "Widgets/core/CorrectionColors.h"
#include "Widgets/core/GridSizing.h"

namespace tesk {

namespace {
// One property name serves both directions: on the control it holds the label as QObject*, and on
// the label it holds the control as QWidget*. ControlOverlay and OverlayTarget must read each with
// the type it was stored as.
const char* const kOverlayProperty = "teskOverlay";

TBounds BoundsOf(const QWidget* w) { return {w->x(), w->y(), w->width(), w->height()}; }

// A function-local static is built on first use. Its QPointer entries turn null when a label is
// deleted elsewhere, for instance with its parent, so every reader checks them.
QList<QPointer<QLabel>>& Overlays() {
    static QList<QPointer<QLabel>> overlays;
    return overlays;
}

QWidget* OverlayTarget(QLabel* overlay) { return overlay->property(kOverlayProperty).value<QWidget*>(); }

// The control's property is cleared before the delete, so ControlOverlay cannot hand out the
// deleted label afterwards.
void RemoveOverlay(QWidget* control) {
    QLabel* overlay = ControlOverlay(control);
    if (!overlay) return;
    control->setProperty(kOverlayProperty, QVariant());
    Overlays().removeAll(overlay);
    delete overlay;
}
} // namespace

QColor ToQColor(TColor color) {
    if (!IsRgbColor(color)) return QGuiApplication::palette().color(QPalette::Window);
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

TColor FromQColor(const QColor& color) {
    // QColor channels lie in 0..255, so the casts lose nothing; the alpha channel is not carried
    // over.
    return RgbColor(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                    static_cast<uint8_t>(color.blue()));
}

void CenterControlInParent(QWidget* control, bool fitToSquare) {
    if (!control || !control->parentWidget()) return;
    const QWidget* parent = control->parentWidget();
    // Only the parent's size goes in, so the result is in the parent's coordinates, as setGeometry
    // expects.
    const TBounds b = CenterInParent(BoundsOf(control), parent->width(), parent->height(), fitToSquare);
    control->setGeometry(b.left, b.top, b.width, b.height);
}

void CenterControlsHorizInParent(QWidget* panel, const QVector<QWidget*>& controls) {
    if (!panel) return;
    std::vector<TBounds> group;
    // Null entries are skipped both when measuring and when moving, so the two loops agree. One
    // shift is added to every x, so the spacing and the y positions are kept.
    for (QWidget* w : controls)
        if (w) group.push_back(BoundsOf(w));
    const int shift = CenterGroupShift(group, panel->width());
    for (QWidget* w : controls)
        if (w) w->move(w->x() + shift, w->y());
}

QWidget* FindParentForm(QWidget* control) {
    // The search starts at the parent, so a top-level control passed in is not returned for
    // itself.
    for (QWidget* p = control ? control->parentWidget() : nullptr; p; p = p->parentWidget())
        if (p->isWindow()) return p;
    return nullptr;
}

void SetFocusControl(QWidget* control) {
    if (!control) return;
    // isHidden reports only a widget's own hidden flag, which is why every ancestor is checked: a
    // control inside a hidden panel is not focused.
    for (QWidget* w = control; w; w = w->parentWidget())
        if (w->isHidden() || !w->isEnabled()) return;
    control->setFocus();
}

void CopyPublishedProperties(const QObject* source, QObject* target, const QStringList& skip) {
    if (!source || !target) return;
    const QMetaObject* meta = source->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = property.name();
        // objectName is passed over so the clone keeps its own name.
        if (name == "objectName" || skip.contains(name)) continue;
        if (!property.isReadable() || !property.isWritable() || !property.isDesignable()) continue;
        const QVariant value = property.read(source);
        // Invalid or null reads are not written, so the target keeps its own value for those
        // properties.
        if (!value.isValid() || value.isNull()) continue;
        // setProperty's result is ignored, so a refused property does not stop the loop.
        target->setProperty(property.name(), value);
    }
}

void ShowArrowsOnly(QSpinBox* upDown) {
    upDown->setFixedWidth(20);
    upDown->setFocusPolicy(Qt::NoFocus);
    // Only the spin box's inner line edit is changed; without one, just the width and the focus
    // policy apply.
    if (auto* edit = upDown->findChild<QLineEdit*>()) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        // Its value is not for reading: grown with the page, the field would show a slice of it.
        QPalette palette = edit->palette();
        // Transparent text hides the number but keeps the field's frame and background.
        palette.setColor(QPalette::Text, Qt::transparent);
        edit->setPalette(palette);
    }
}

void SafeSetChecked(QCheckBox* box, bool checked) {
    if (!box) return;
    // The blocker lifts at the end of scope and restores the earlier blocked state, so a box that
    // was already blocked stays blocked.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

void SetModificationStatus(QAbstractButton* button, bool modified, bool updateImage) {
    if (!button) return;
    if (modified) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Qt::red);
        button->setPalette(palette);
        if (updateImage) button->setIcon(ModifiedGlyph());
    } else {
        // Clearing the own font and palette takes the parent's back.
        button->setFont(QFont());
        // setFont sets WA_SetFont itself, so the attribute is cleared after the call; this is what
        // lets the button inherit its parent's font again. The palette is handled in the same
        // order.
        button->setAttribute(Qt::WA_SetFont, false);
        button->setPalette(QPalette());
        button->setAttribute(Qt::WA_SetPalette, false);
        if (updateImage) button->setIcon(QIcon());
    }
}

QLabel* ControlOverlay(QWidget* control) {
    if (!control) return nullptr;
    // An unset property reads as a null QObject*, so qobject_cast returns null for a control that
    // has no overlay.
    return qobject_cast<QLabel*>(control->property(kOverlayProperty).value<QObject*>());
}

void EnableControls(QWidget* control, bool enable, bool enableChildren, const QString& disabledHint) {
    if (!control) return;
    QLabel* overlay = ControlOverlay(control);
    // When the control is already in the wanted state, setEnabled is skipped but the overlay is
    // still brought in line. For example, (c, false, false, "A") followed by (c, false, false,
    // "B") only changes the tool tip to "B". This early return also skips the children loop.
    if (control->isEnabled() == enable) {
        if (overlay && enable) {
            RemoveOverlay(control); // left by a direct enabling
        } else if (overlay) {
            overlay->setToolTip(disabledHint);
            overlay->setVisible(control->isVisible());
        }
        return;
    }
    control->setEnabled(enable);
    // An overlay left over an enabled control would swallow its clicks, however it was enabled.
    if (enable) {
        RemoveOverlay(control);
    } else if (!enableChildren) {
        if (overlay) {
            overlay->setToolTip(disabledHint);
            overlay->setVisible(control->isVisible());
        } else if (control->parentWidget()) {
            overlay = new QLabel(control->parentWidget());
            overlay->setObjectName(control->objectName() + "_DisabledHint");
            overlay->setAttribute(Qt::WA_TranslucentBackground);
            // The label is the control's sibling, so the control's geometry, given in parent
            // coordinates, places it directly.
            overlay->setGeometry(control->geometry());
            overlay->setCursor(Qt::ForbiddenCursor);
            overlay->setToolTip(disabledHint);
            overlay->setProperty(kOverlayProperty, QVariant::fromValue<QWidget*>(control));
            control->setProperty(kOverlayProperty, QVariant::fromValue<QObject*>(overlay));
            // The control's own hidden flag is used rather than isVisible. An overlay made while
            // the window is not yet shown therefore appears together with it.
            overlay->setVisible(!control->isHidden());
            // Raised above its siblings so that it, not the control, takes the mouse and its tool
            // tip.
            overlay->raise();
            Overlays().append(overlay);
        }
    }
    // Qt enables and disables the children with their parent already; this is for children
    // that were disabled on their own.
    if (enableChildren || !disabledHint.isEmpty())
        for (QWidget* child : control->findChildren<QWidget*>()) child->setEnabled(enable);
}

void ResizeControlOverlays() {
    // Labels that are already deleted are skipped through the QPointer check, as are labels whose
    // control property reads null.
    for (const QPointer<QLabel>& overlay : Overlays())
        if (overlay)
            if (QWidget* control = OverlayTarget(overlay)) overlay->setGeometry(control->geometry());
}

void RemoveControlOverlays(QWidget* parent) {
    // Only list entries are dropped: null ones, parent itself, and those below parent. The labels
    // themselves are not deleted here; Qt deletes them with parent. With a null parent, only null
    // entries go.
    Overlays().removeIf([parent](const QPointer<QLabel>& overlay) {
        return !overlay || overlay == parent || (parent && parent->isAncestorOf(overlay));
    });
}

void DrawStringGridCell(QPainter& painter, const QRect& rect, const QString& text, const QColor& textColor,
                        bool active, bool selected) {
    const TGridCellColors colors = GridCellColors(active, selected);
    const QColor fill = ToQColor(colors.fill);
    painter.save();
    painter.setPen(fill);
    painter.setBrush(fill);
    // A rectangle drawn with a 1-pixel pen covers one extra pixel on the right and bottom.
    // Shrinking it by one keeps the fill inside the cell.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    // When the colour table asks for white text, it wins over the caller's textColor.
    painter.setPen(colors.whiteText ? QColor(Qt::white) : textColor);
    painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

void DrawStringGridCorrectionQuarn(QPainter& painter, const QRect& rect, const QString& text, double correction,
                                   double min, double max) {
    const QColor fill = ToQColor(StringGridCorrectionColorQuarn(correction, min, max));
    painter.save();
    painter.setPen(fill);
    painter.setBrush(fill);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

void DrawStringGridCellText(QPainter& painter, const QRect& rect, const QString& text, int dx, int dy,
                            Qt::Alignment alignment) {
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    // Only the top-left corner moves by dx and dy; the right and bottom edges stay. TextExpandTabs
    // lays out tab characters instead of drawing them raw.
    painter.drawText(rect.adjusted(dx, dy, 0, 0), int(alignment) | Qt::TextSingleLine | Qt::TextExpandTabs, text);
    painter.restore();
}

void DrawStringGridCellTextCentered(QPainter& painter, const QRect& rect, const QString& text) {
    DrawStringGridCellText(painter, rect, text, 0, 0, Qt::AlignCenter);
}

namespace {
void ApplySizes(QTableWidget* grid, const std::vector<int>& sizes, bool columns) {
    // The section count is set first so each index written below exists. Sections beyond
    // sizes.size() are removed.
    if (columns)
        grid->setColumnCount(static_cast<int>(sizes.size()));
    else
        grid->setRowCount(static_cast<int>(sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (columns)
            grid->setColumnWidth(static_cast<int>(i), sizes[i]);
        else
            grid->setRowHeight(static_cast<int>(i), sizes[i]);
    }
}
} // namespace

void ResizeStringGridColumnsEqual(QTableWidget* grid, int columns) {
    // Sizes come from the viewport, not the table widget, so the frame and any scroll bars or
    // headers are left out.
    if (grid) ApplySizes(grid, EqualGridSizes(grid->viewport()->width(), columns, 0), true);
}

void ResizeStringGridRowsEqual(QTableWidget* grid, int rows) {
    if (grid) ApplySizes(grid, EqualGridSizes(grid->viewport()->height(), rows, 0), false);
}

void ResizeStringGridColumnsPercent(QTableWidget* grid, const QVector<double>& fractions) {
    if (grid)
        ApplySizes(grid, FractionGridSizes(grid->viewport()->width(), {fractions.begin(), fractions.end()}, 0), true);
}

void ResizeStringGridRowsEqualFont(QTableWidget* grid, int rowHeightDelta) {
    if (!grid) return;
    const int height = FontRowHeight(QFontMetrics(grid->font()).boundingRect("Xyz").height(), rowHeightDelta);
    // The default section size covers rows added later; the loop resizes the rows that already
    // exist.
    grid->verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < grid->rowCount(); ++row) grid->setRowHeight(row, height);
}

} // namespace tesk
