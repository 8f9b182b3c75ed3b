/*
 * Builds two tabbed bank editors, each a value grid with a row-axis grid and a column-axis grid,
 * side buttons and labels, plus the shared option check boxes on one panel. Each bank's values
 * live in its TBankControls::values, and WriteCell formats one grid cell from that array. Every
 * user edit (value buttons, Ctrl keys, reset, copy) builds a changed copy of the array and passes
 * it through Apply, which writes back only the differing cells, emits valueEdited for each one and
 * sets the bank's mark in FFlags. TMapCellDelegate paints every cell from the control's current
 * style and operating point, so a change to either only needs a repaint. An event filter on the
 * grids and their viewports sends key presses to KeyPressed and resizes to UpdateControlSize.
 */
#include "Widgets/CtlCorrectionsMap.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/core/CorrectionColors.h"

namespace tesk {
namespace {
// Runs the source text through Translate and converts the std::string result for Qt widgets.
QString Text(const char* text) { return QString::fromStdString(Translate(text)); }

// Fill for the cells at the operating point, and for the operating block in the newer style.
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Draws two nested one-pixel outlines, giving a two-pixel frame just inside the cell. The larger
// right and bottom insets keep each outline inside rect, because Qt draws a rectangle outline one
// pixel wider and taller than the rectangle.
void DoubleFrame(QPainter& painter, const QRect& rect, const QColor& color) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(color);
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
    painter.drawRect(rect.adjusted(2, 2, -3, -3));
}

// Creates a read-only table with no headers or scroll bars, and fills every cell with an empty
// item. WriteCell and SetAxisTexts call item(r, c)->setText without a null check, so they rely on
// these items.
QTableWidget* MakeGrid(QWidget* parent, const QString& name, int rows, int columns) {
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The user cannot type into cells; values change only through the control's buttons and key
    // handling.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(false);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) grid->setItem(r, c, new QTableWidgetItem);
    return grid;
}
} // namespace

// Paints the cells of one grid in the control's tracking style.
class TMapCellDelegate : public QStyledItemDelegate {
public:
    // Tells a delegate which of a bank's three grids it paints, which decides how a cell is
    // matched against the operating point.
    enum class TRole { Values, RowAxis, ColumnAxis };

    // The map is the Qt parent, so the delegate is destroyed with the control. The bank number (1
    // or 2) selects the values that Value reads.
    TMapCellDelegate(TCtlCorrectionsMap* map, int bank, TRole role) : QStyledItemDelegate(map), FMap(map), FBank(bank), FRole(role) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Both paint paths change pen, brush and font, so the painter is restored afterwards to
        // keep those changes out of the next cell.
        painter->save();
        const QString text = index.data().toString();
        const int row = index.row(), column = index.column();
        const TMapOperatingPoint& point = FMap->FPoint;
        // The style is read on every paint, so SetOperatingPoint only has to repaint when it
        // switches styles.
        if (FMap->FStyle == TMapStyle::Older) PaintOlder(*painter, option, text, row, column, point);
        else PaintNewer(*painter, option, text, row, column, point);
        // The focus frame is drawn last in either style, so it lies on top of the cell's content
        // and of any yellow operating-point frame.
        if (option.state & QStyle::State_HasFocus) DoubleFrame(*painter, option.rect, Qt::black);
        painter->restore();
    }

private:
    // Reads the stored correction in row-major order. For example, in a 12-wide map, row 2 and
    // column 3 read index 27.
    int Value(int row, int column) const { return FMap->Bank(FBank).values[row * kMapSize + column]; }
    bool Selected(const QStyleOptionViewItem& option) const { return option.state & QStyle::State_Selected; }
    // Selected value cells get a bold, italic, underlined font.
    static QFont Marked(QFont font) {
        font.setBold(true);
        font.setItalic(true);
        font.setUnderline(true);
        return font;
    }

    void PaintOlder(QPainter& painter, const QStyleOptionViewItem& option, const QString& text, int row, int column,
                    const TMapOperatingPoint& point) const {
        const QRect& rect = option.rect;
        // A value cell is current only when both its row and its column match the point. An axis
        // cell needs only its own coordinate to match. With the point at row 4 and column 7, the
        // current cells are value cell (4,7), row-axis cell 4 and column-axis cell 7.
        const bool current = FRole == TRole::Values    ? row == point.row && column == point.column
                             : FRole == TRole::RowAxis ? row == point.row
                                                       : column == point.column;
        // A current cell shows no correction colour: it gets a silver fill with a white outline
        // and black text, whatever its selection.
        if (current) {
            painter.setPen(Qt::white);
            painter.setBrush(kSilver);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            DrawStringGridCellText(painter, rect, text, 2, 2, Qt::AlignLeft | Qt::AlignTop);
            return;
        }
        if (FRole != TRole::Values) {
            DrawStringGridCell(painter, rect, text, Qt::black, false, false); // the axes are disabled, not greyed
            return;
        }
        // The colour comes from the stored value, not the displayed text. The pen matches the
        // fill, so the cell has no visible border.
        const QColor fill = ToQColor(StringGridCorrectionColor(Value(row, column)));
        painter.setPen(fill);
        painter.setBrush(fill);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        // In this style, selected cells show grey text in the marked font.
        if (Selected(option)) {
            painter.setFont(Marked(option.font));
            painter.setPen(QColor(0x80, 0x80, 0x80));
        } else {
            painter.setPen(Qt::black);
        }
        DrawStringGridCellText(painter, rect, text, 2, 2, Qt::AlignLeft | Qt::AlignTop);
    }

    void PaintNewer(QPainter& painter, const QStyleOptionViewItem& option, const QString& text, int row, int column,
                    const TMapOperatingPoint& point) const {
        // In the newer style an axis cell is greyed when it lies on the operating point's row or
        // column, and white otherwise. Its text is centred.
        if (FRole != TRole::Values) {
            const bool nearest = FRole == TRole::RowAxis ? row == point.row : column == point.column;
            painter.fillRect(option.rect, nearest ? QColor(0xA0, 0xA0, 0xA4) : QColor(Qt::white));
            painter.setPen(Qt::black);
            DrawStringGridCellTextCentered(painter, option.rect, text);
            return;
        }
        // The fill rectangle reaches one pixel past the cell on every side, so adjacent fills
        // overlap and leave no gap between cells.
        const QRect rect = option.rect.adjusted(-1, -1, 1, 1);
        // The colour follows the stored correction, also when the cell shows it relative.
        const bool block = InOperatingBlock(point, row, column);
        // The colour scale runs from -kMapCorrLimit to kMapCorrLimit, the same range SetValue
        // clamps to.
        painter.fillRect(rect, block ? kSilver : ToQColor(StringGridCorrectionColorQuarn(Value(row, column), -kMapCorrLimit, kMapCorrLimit)));
        // Only the operating cell itself gets the yellow frame. If that cell also has focus, the
        // black focus frame drawn afterwards covers it.
        if (block && row == point.row && column == point.column) DoubleFrame(painter, option.rect, Qt::yellow);
        // A light grey cross through the cell's centre is drawn before the text, so the text stays
        // readable over it.
        painter.setPen(QColor(0xD2, 0xD2, 0xD2));
        const QPoint middle = option.rect.center();
        painter.drawLine(middle.x(), option.rect.top(), middle.x(), option.rect.bottom());
        painter.drawLine(option.rect.left(), middle.y(), option.rect.right(), middle.y());
        if (Selected(option)) {
            painter.setFont(Marked(option.font));
            painter.setPen(Qt::blue);
        } else {
            painter.setPen(Qt::black);
        }
        DrawStringGridCellTextCentered(painter, option.rect, text);
    }

    // FMap is not owned; through friendship the delegate reads the control's private FStyle,
    // FPoint and bank values.
    TCtlCorrectionsMap* FMap;
    int FBank;
    TRole FRole;
};

// All visible children hang off FPanel. Moving the panel that Panel() returns into another layout
// moves the whole editor, while this widget stays as its owner.
TCtlCorrectionsMap::TCtlCorrectionsMap(QWidget* parent) : QWidget(parent) {
    setObjectName("CtlCorrectionsMap");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FPanel = new QWidget(this);
    FPanel->setObjectName("PnlCorrsMap");
    outer->addWidget(FPanel);
    auto* layout = new QVBoxLayout(FPanel);
    layout->setContentsMargins(2, 2, 2, 2);

    FTabs = new QTabWidget(FPanel);
    FTabs->setObjectName("PgCMapCorrs");
    layout->addWidget(FTabs, 1);
    // Bank 1 is added first, so it occupies tab index 0.
    BuildBank(1);
    BuildBank(2);

    auto* options = new QHBoxLayout;
    FEnabled = new QCheckBox(Text("Enable corrections map"), FPanel);
    FEnabled->setObjectName("ChBMapCorrsEnabled");
    FSmoothing = new QCheckBox(Text("Smoothing"), FPanel);
    FSmoothing->setObjectName("ChBMapCorrsSmoothing");
    FOverlap = new QCheckBox(Text("BANK 2 map as additional correction"), FPanel);
    FOverlap->setObjectName("ChBMapCorrsOverlapB2");
    // The relative box is hidden here. A user click applies the mode first and then re-emits, so
    // the cells are already rewritten when listeners receive relativeClicked.
    FRelative = new QCheckBox("( '0' => '127' )", FPanel);
    FRelative->setObjectName("ChBMapCorrsRelative");
    FRelative->hide();
    // clicked fires only on user interaction and not on setChecked, so the SafeSetChecked call in
    // SetRelative cannot loop back into this handler.
    connect(FRelative, &QCheckBox::clicked, this, [this](bool checked) {
        SetRelative(checked);
        emit relativeClicked(checked);
    });
    auto* navigation = new QLabel(Text("Navigation:"), FPanel);
    navigation->setObjectName("LblMapCorrsNavigation");
    auto* keys = new QLabel(Text("Ctrl+Up, Ctrl+Down"), FPanel);
    keys->setObjectName("LblMapCorrsNavigationKeys");
    for (QWidget* w : std::initializer_list<QWidget*>{FEnabled, FSmoothing, FOverlap, FRelative}) options->addWidget(w);
    options->addStretch(1);
    options->addWidget(navigation);
    options->addWidget(keys);
    layout->addLayout(options);
}

// Object names carry the "Bank1" or "Bank2" suffix. UpdateGUIToHardware finds the gated buttons by
// these exact names, so renaming one breaks its release gating.
void TCtlCorrectionsMap::BuildBank(int bank) {
    TBankControls& b = Bank(bank);
    const QString n = QString::number(bank);
    const QString suffix = "Bank" + n;
    // The tab starts without a parent; addTab reparents it to the tab widget.
    b.tab = new QWidget;
    b.tab->setObjectName("TbSMapCorrs" + suffix);
    FTabs->addTab(b.tab, QString("BANK %1").arg(bank));

    auto* gridPanel = new QWidget(b.tab);
    gridPanel->setObjectName("PnlMapCorrsGrid" + suffix);
    auto* grids = new QGridLayout(gridPanel);
    grids->setContentsMargins(0, 0, 0, 0);
    grids->setSpacing(2);
    b.rowType = new QLabel(gridPanel);
    b.rowType->setObjectName(QString("LblMapCorrs%1RangeXType").arg(suffix));
    b.columnType = new QLabel(gridPanel);
    b.columnType->setObjectName(QString("LblMapCorrs%1RangeYType").arg(suffix));
    b.columnType->setAlignment(Qt::AlignCenter);
    auto* min = new QLabel(Text("Min"), gridPanel);
    min->setObjectName("LblMapCorrsMin" + suffix);
    b.grid = MakeGrid(gridPanel, "StGMapCorrs" + suffix, kMapSize, kMapSize);
    // Only one rectangular range can be selected, and Selection reads it as the first range.
    b.grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    b.rowAxis = MakeGrid(gridPanel, QString("StGMapCorrsRangeX%1").arg(suffix), kMapSize, 1);
    b.columnAxis = MakeGrid(gridPanel, QString("StGMapCorrsRangeY%1").arg(suffix), 1, kMapSize);
    b.rowAxis->setFixedWidth(56);
    b.columnAxis->setFixedHeight(24);
    // The axis grids are disabled so they cannot take focus or a selection. Their delegates still
    // paint them in black, not greyed.
    b.rowAxis->setEnabled(false);
    b.columnAxis->setEnabled(false);
    // Each grid gets its own delegate, bound to this bank and to the grid's role.
    b.grid->setItemDelegate(new TMapCellDelegate(this, bank, TMapCellDelegate::TRole::Values));
    b.rowAxis->setItemDelegate(new TMapCellDelegate(this, bank, TMapCellDelegate::TRole::RowAxis));
    b.columnAxis->setItemDelegate(new TMapCellDelegate(this, bank, TMapCellDelegate::TRole::ColumnAxis));
    // The viewports are stored so eventFilter can match a resize by address, and viewports[i]
    // pairs with the grid in the same position. Key presses go to the table widget itself rather
    // than its viewport, which is why the grid is also filtered.
    b.viewports = {b.grid->viewport(), b.rowAxis->viewport(), b.columnAxis->viewport()};
    for (QObject* viewport : b.viewports) viewport->installEventFilter(this);
    b.grid->installEventFilter(this);
    grids->addWidget(b.rowType, 0, 0);
    grids->addWidget(b.columnType, 0, 1);
    grids->addWidget(min, 1, 0);
    grids->addWidget(b.columnAxis, 1, 1);
    grids->addWidget(b.rowAxis, 2, 0);
    grids->addWidget(b.grid, 2, 1);
    grids->setRowStretch(2, 1);
    grids->setColumnStretch(1, 1);

    auto* side = new QVBoxLayout;
    // Creates a button on the tab and appends it to the side column, so the order of the calls
    // below sets the buttons' top-to-bottom order.
    const auto button = [&](const QString& caption, const QString& name) {
        auto* btn = new QPushButton(caption, b.tab);
        btn->setObjectName(name);
        side->addWidget(btn);
        return btn;
    };
    // values and names are parallel arrays. For example, index 2 pairs caption "+5", operation
    // Plus5 and the object name "BtnPlus5Bank1".
    const std::pair<const char*, TMapButton> values[] = {{"+1", TMapButton::Plus1}, {"-1", TMapButton::Minus1},
                                                        {"+5", TMapButton::Plus5}, {"-5", TMapButton::Minus5},
                                                        {"=0", TMapButton::Zero}};
    const char* names[] = {"Plus1", "Minus1", "Plus5", "Minus5", "Zero"};
    for (int i = 0; i < 5; ++i) {
        const TMapButton op = values[i].second;
        // bank and op are captured by value, so each button keeps its own operation after the loop
        // ends.
        connect(button(values[i].first, QString("Btn%1%2").arg(names[i], suffix)), &QPushButton::clicked, this,
                [this, bank, op] { ButtonClicked(bank, op); });
    }
    QPushButton* reset = button("R", "BtnReset" + suffix);
    reset->setToolTip(Text("Reset"));
    // Reset needs no authorization: it only clears the editor's copy, which the page writes later.
    connect(reset, &QPushButton::clicked, this, [this, bank] {
        // An all-zero map with markAlways set flags the bank even when it already held only zeros.
        TMapValues zero{};
        Apply(bank, zero, true);
    });
    side->addStretch(1);
    auto* caption = new QLabel(Text(bank == 1 ? "Current correction B1:" : "Current correction B2:"), b.tab);
    caption->setObjectName(QString("LblMapCorrsActualCorrB%1").arg(bank));
    b.current = new QLabel(b.tab);
    b.current->setObjectName(QString("LblMapCorrsActualCorrValB%1").arg(bank));
    side->addWidget(caption);
    side->addWidget(b.current);
    // The copy button is named after its target bank: bank 1's button is "BtnMapCorrCopyToBank2"
    // and it fills bank 2 from bank 1.
    const int other = bank == 1 ? 2 : 1;
    connect(button(Text(bank == 1 ? "Copy to bank 2" : "Copy to bank 1"), QString("BtnMapCorrCopyToBank%1").arg(other)),
            &QPushButton::clicked, this, [this, other] { CopyTo(other); });
    // These two buttons only re-emit as signals; the host does the work.
    connect(button(Text("Banks..."), "BtnConfGasInjectorsBanks" + suffix), &QPushButton::clicked, this,
            &TCtlCorrectionsMap::banksClicked);
    connect(button(Text("Configuration..."), "BtnMapCorrConfBanks" + suffix), &QPushButton::clicked, this,
            &TCtlCorrectionsMap::configurationClicked);

    // Constructing the layout on the tab installs it: the grid panel takes the spare width, and
    // the side column keeps its natural width.
    auto* row = new QHBoxLayout(b.tab);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(gridPanel, 1);
    row->addLayout(side);
}

void TCtlCorrectionsMap::DoBeep() {
    if (Beep) Beep();
    else QApplication::beep();
}

// The text follows the stored value and the current relative mode, so SetRelative has to rewrite
// every cell when the mode changes.
void TCtlCorrectionsMap::WriteCell(int bank, int row, int column) {
    TBankControls& b = Bank(bank);
    b.grid->item(row, column)->setText(QString::fromStdString(MapCellText(b.values[row * kMapSize + column], FRelativeMode)));
}

void TCtlCorrectionsMap::SetValue(int bank, int row, int column, int value) {
    // Coordinates outside the map are ignored. A value such as 200 is stored as kMapCorrLimit.
    // This path does not emit valueEdited or set a bank flag.
    if (row < 0 || row >= kMapSize || column < 0 || column >= kMapSize) return;
    Bank(bank).values[row * kMapSize + column] = std::clamp(value, -kMapCorrLimit, kMapCorrLimit);
    WriteCell(bank, row, column);
}

void TCtlCorrectionsMap::SetRelative(bool relative) {
    // The box is updated even when the mode is unchanged. The early return then skips rewriting
    // every cell.
    SafeSetChecked(FRelative, relative);
    if (relative == FRelativeMode) return;
    FRelativeMode = relative;
    // Cell texts depend on the mode, so all cells of both banks are rewritten.
    for (int bank : {1, 2})
        for (int r = 0; r < kMapSize; ++r)
            for (int c = 0; c < kMapSize; ++c) WriteCell(bank, r, c);
}

void TCtlCorrectionsMap::SetMapType(int corrsType) {
    // An unknown type yields no labels, which clears both banks' axis-type captions.
    const std::optional<TMapAxisLabels> labels = MapAxisLabels(corrsType);
    for (TBankControls& b : FBanks) {
        b.rowType->setText(labels ? labels->rows : "");
        b.columnType->setText(labels ? labels->columns : "");
    }
}

void TCtlCorrectionsMap::SetAxisTexts(const QStringList& rows, const QStringList& columns) {
    for (TBankControls& b : FBanks)
        for (int i = 0; i < kMapSize; ++i) {
            // QStringList::value returns an empty string past the list's end, so a short list
            // blanks the remaining axis cells.
            b.rowAxis->item(i, 0)->setText(rows.value(i));
            b.columnAxis->item(0, i)->setText(columns.value(i));
        }
}

void TCtlCorrectionsMap::SetCurrentCorrection(int bank, const QString& text) { Bank(bank).current->setText(text); }

void TCtlCorrectionsMap::SetBankCaption(int bank, const QString& text) {
    // The tab is located by its widget, not by a fixed index.
    FTabs->setTabText(FTabs->indexOf(Bank(bank).tab), text);
}

void TCtlCorrectionsMap::SetOperatingPoint(TMapStyle style, const TMapOperatingPoint& point) {
    // Unchanged input returns early, so repeated calls with the same point cause no repaint.
    if (style == FStyle && point == FPoint) return;
    FStyle = style;
    FPoint = point;
    RepaintGrids();
}

void TCtlCorrectionsMap::RepaintGrids() {
    // Only the viewports are updated; the delegates read the new style and point when they
    // repaint.
    for (TBankControls& b : FBanks)
        for (QTableWidget* grid : {b.grid, b.rowAxis, b.columnAxis}) grid->viewport()->update();
}

void TCtlCorrectionsMap::UpdateGUIToHardware(bool compatible, const std::string& release) {
    // These names must match the object names BuildBank assigns.
    static const TReleaseGate gates[] = {
        {"BtnConfGasInjectorsBanksBank1", "B", "", "4.0B"}, {"BtnConfGasInjectorsBanksBank2", "B", "", "4.0B"},
        {"BtnMapCorrConfBanksBank1", "E", "", "4.0E"},      {"BtnMapCorrConfBanksBank2", "E", "", "4.0E"}};
    std::vector<TReleaseGateState> states = EvaluateReleaseGates(gates, compatible, release);
    // The buttons have no children to bring back.
    for (TReleaseGateState& state : states) state.enableChildren = false;
    // The gates are looked up and applied among FPanel's children.
    ApplyReleaseGates(FPanel, states);
}

void TCtlCorrectionsMap::SetThreadOptions(bool pageActive) {
    // Only deactivation clears the marks; an active page keeps them.
    if (!pageActive) FFlags.ClearAll();
}

void TCtlCorrectionsMap::UpdateControlSize(QWidget* control) {
    for (TBankControls& b : FBanks) {
        // A null control resizes all six grids. Otherwise only the grid that matches control is
        // resized, whichever bank it belongs to.
        if (!control || control == b.grid) {
            ResizeStringGridColumnsEqual(b.grid, kMapSize);
            ResizeStringGridRowsEqual(b.grid, kMapSize);
        }
        if (!control || control == b.rowAxis) {
            // An axis grid spreads one dimension over kMapSize cells and the other over a single
            // cell.
            ResizeStringGridColumnsEqual(b.rowAxis, 1);
            ResizeStringGridRowsEqual(b.rowAxis, kMapSize);
        }
        if (!control || control == b.columnAxis) {
            ResizeStringGridColumnsEqual(b.columnAxis, kMapSize);
            ResizeStringGridRowsEqual(b.columnAxis, 1);
        }
    }
}

TMapSelection TCtlCorrectionsMap::Selection(int bank) const {
    const QTableWidget* grid = Bank(bank).grid;
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    if (!ranges.isEmpty()) {
        // The rectangle is returned as left column, top row, right column, bottom row.
        const QTableWidgetSelectionRange& r = ranges.first();
        return {r.leftColumn(), r.topRow(), r.rightColumn(), r.bottomRow()};
    }
    // currentRow and currentColumn are -1 when no cell is current. Clamping them makes the
    // selection the cell (0,0), that is {0, 0, 0, 0}.
    const int row = std::max(0, grid->currentRow()), column = std::max(0, grid->currentColumn());
    return {column, row, column, row};
}

void TCtlCorrectionsMap::Apply(int bank, const TMapValues& next, bool markAlways) {
    TBankControls& b = Bank(bank);
    bool changed = false;
    for (int r = 0; r < kMapSize; ++r)
        for (int c = 0; c < kMapSize; ++c) {
            const int i = r * kMapSize + c;
            // Equal cells are skipped, so each changed cell is written and reported exactly once,
            // in row-major order.
            if (b.values[i] == next[i]) continue;
            b.values[i] = next[i];
            changed = true;
            WriteCell(bank, r, c);
            emit valueEdited(bank, r, c, next[i]);
        }
    // markAlways lets reset and copy mark the bank even when nothing changed. Button and key edits
    // mark it only on a real change.
    if (changed || markAlways) FFlags.Set(bank);
}

void TCtlCorrectionsMap::ButtonClicked(int bank, TMapButton button) {
    // A refused button press beeps and leaves the values untouched.
    if (!IsAuthorized()) return DoBeep();
    TMapValues next = Bank(bank).values;
    // The copy is applied only when ApplyMapButton reports a result.
    if (ApplyMapButton(next, Selection(bank), button)) Apply(bank, next, false);
}

void TCtlCorrectionsMap::CopyTo(int target) {
    if (!IsAuthorized()) return DoBeep();
    // The source is always the other bank, and the target is marked even when the two banks were
    // already equal.
    Apply(target, Bank(target == 1 ? 2 : 1).values, true);
}

bool TCtlCorrectionsMap::KeyPressed(int bank, QKeyEvent* event) {
    // A locked controller: every key pressed in the grid beeps, arrows too, and the grid still
    // handles it as usual.
    if (!IsAuthorized()) {
        DoBeep();
        return false;
    }
    // The keypad flag is removed, so Ctrl with a keypad key counts the same as Ctrl with the main
    // key.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Only Ctrl or Ctrl+Shift counts as an edit chord; combinations with Alt or Meta fall through
    // to the grid.
    const bool editing = mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    // The modifier's own press is not an edit yet.
    const int pressed = event->key();
    const bool modifierOnly = pressed == Qt::Key_Control || pressed == Qt::Key_Shift || pressed == Qt::Key_Alt || pressed == Qt::Key_Meta;
    if (!editing || modifierOnly) return false;
    // Ctrl+Up, Ctrl+Down and Ctrl+0 are the only edit keys; any other key returns false and the
    // grid handles it normally.
    const TMapKey key = event->key() == Qt::Key_Up     ? TMapKey::Up
                        : event->key() == Qt::Key_Down ? TMapKey::Down
                        : event->key() == Qt::Key_0    ? TMapKey::Zero
                                                       : TMapKey::Other;
    if (key == TMapKey::Other) return false;
    TMapValues next = Bank(bank).values;
    const TMapModifiers modifiers{true, bool(mods & Qt::ShiftModifier), false};
    // The smoothing box is read on each key press, so toggling it takes effect on the next edit.
    if (ApplyMapKey(next, Selection(bank), key, modifiers, FSmoothing->isChecked())) Apply(bank, next, false);
    // An edit key keeps the selection where it is, so the next press edits the same cells.
    return true;
}

bool TCtlCorrectionsMap::eventFilter(QObject* watched, QEvent* event) {
    for (int bank : {1, 2}) {
        TBankControls& b = Bank(bank);
        // A key press is consumed only when KeyPressed returns true, which happens for an edit key
        // on an authorized controller.
        if (watched == b.grid && event->type() == QEvent::KeyPress) return KeyPressed(bank, static_cast<QKeyEvent*>(event));
        if (event->type() != QEvent::Resize) continue;
        QTableWidget* const grids[] = {b.grid, b.rowAxis, b.columnAxis};
        // Resizes are matched by viewport address, and viewports[i] pairs with grids[i]. The event
        // is still passed on, so the grid handles its own resize too.
        for (size_t i = 0; i < b.viewports.size(); ++i)
            if (watched == b.viewports[i]) UpdateControlSize(grids[i]);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tesk
