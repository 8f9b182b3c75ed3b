/*
 * Builds one correction row's widgets and sits between its grid and the host. Values live in
 * FValues, one per breakpoint. WriteCell formats them into row 1 of the table, except the column
 * in FEditColumn, which keeps the user's typed text. Typing flows from the delegate's line editor
 * into EditText, which parses the text, stores the value, emits valueEdited and rewrites the other
 * cells. When focus leaves the grid, FEditColumn is cleared and every cell is rewritten. Resizes
 * of the grid's viewport, caught by the event filter, redistribute column widths and row heights.
 * SetHeader creates the cells that WriteCell fills, so values show only once it has run.
 */
#include "Widgets/CorrectionRow.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"

namespace tesk {

// Draws the header row as a gradient and the value row in correction colours, and reports each
// change of the cell editor's text.
class TCorrectionDelegate : public QStyledItemDelegate {
public:
    explicit TCorrectionDelegate(TCorrectionRow* row) : QStyledItemDelegate(row), FRow(row) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QString("%1Editor").arg(CurveInfo(FRow->Curve()).grid));
        editor->setAlignment(Qt::AlignCenter);
        const int column = index.column();
        // textEdited fires only for the user's typing, not for text set in code, so each keystroke
        // reaches EditText. The row is the connection's context, so the link ends with the row.
        connect(editor, &QLineEdit::textEdited, FRow, [row = FRow, column](const QString& text) { row->EditText(column, text); });
        (void)option;
        return editor;
    }
    // The row writes the variable while typing; the model's text is set by the row alone.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TCorrectionCurveInfo& info = CurveInfo(FRow->Curve());
        const QString text = index.data().toString();
        // The header row gets a vertical gradient from headerFrom at the top to headerTo at the
        // bottom, with black centred text, instead of the style's painting.
        if (index.row() == 0) {
            QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
            gradient.setColorAt(0, ToQColor(info.headerFrom));
            gradient.setColorAt(1, ToQColor(info.headerTo));
            painter->fillRect(option.rect, gradient);
            painter->setPen(Qt::black);
            painter->drawText(option.rect, Qt::AlignCenter, text);
            return;
        }
        bool ok = false;
        // Only text that parses as a whole number is painted in correction colour, over the range
        // -limit..limit. An empty cell or "2.5" fails toInt and falls back to the default
        // painting.
        const int value = text.toInt(&ok);
        if (!ok) return QStyledItemDelegate::paint(painter, option, index);
        DrawStringGridCorrectionQuarn(*painter, option.rect, text, value, -info.limit, info.limit);
    }

private:
    TCorrectionRow* FRow;
};

TCorrectionRow::~TCorrectionRow() { disconnect(FFocusConnection); }

TCorrectionRow::TCorrectionRow(TCorrectionCurve curve, QWidget* parent) : QWidget(parent), FCurve(curve) {
    const TCorrectionCurveInfo& info = CurveInfo(curve);
    const QString key = info.key;
    setObjectName(info.rowPanel);
    // Without autoFillBackground, the palette's window colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(info.rowColor));
    setPalette(pal);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    // The disabled caption sits behind the inner panels and shows when they hide.
    auto* caption = new QLabel(QString::fromStdString(Translate(info.disabledCaption)), this);
    // SetCurveEnabled finds the caption again by this name, so the two must stay in step.
    caption->setObjectName(QString("Lbl%1CorrDisabled").arg(key));
    caption->setAlignment(Qt::AlignCenter);

    FLabels = new QWidget(this);
    FLabels->setObjectName(QString("Pnl%1CorrectLeft").arg(key));
    FLabels->setToolTip(QString::fromStdString(Translate(info.hint)));
    auto* labels = new QVBoxLayout(FLabels);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->addWidget(new QLabel(QString::fromStdString(Translate(info.label)), FLabels));
    // axisUnit is a C string; a unit label is added only when it is not empty.
    if (*info.axisUnit) labels->addWidget(new QLabel(info.axisUnit, FLabels));
    labels->addWidget(new QLabel(QString::fromStdString(Translate("Correct [%]")), FLabels));

    FGridPanel = new QWidget(this);
    FGridPanel->setObjectName(info.gridPanel);
    auto* gridLayout = new QVBoxLayout(FGridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // Two rows (header and values) and no columns until SetHeader supplies them.
    FGrid = new QTableWidget(2, 0, FGridPanel);
    FGrid->setObjectName(info.grid);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any click or key opens an editor, but header items carry only ItemIsEnabled, so only row 1
    // can be edited.
    FGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    FGrid->setItemDelegate(new TCorrectionDelegate(this));
    FGridViewport = FGrid->viewport();
    FGridViewport->installEventFilter(this);
    gridLayout->addWidget(FGrid);
    // Only moves within the value row change the edit column; moving onto the header keeps it.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row == 1) SelectColumn(column);
    });
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The grid's own children, including the open editor, count as inside it. Focus passing
        // between the grid and its editor therefore does not end editing.
        const auto inGrid = [this](QWidget* w) { return w && (w == FGrid || FGrid->isAncestorOf(w)); };
        if (inGrid(old) && !inGrid(now)) LeaveGrid();
    });

    FSpacer = new QWidget(this);
    FSpacer->setObjectName(QString("Pnl%1CorrectRight").arg(key));
    FSpacer->setFixedWidth(8);

    auto* options = new QWidget(this);
    options->setObjectName(QString("Pnl%1Options").arg(key));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    FCheck = new QCheckBox(QString::fromStdString(Translate(info.checkCaption)), options);
    FCheck->setObjectName(info.checkBox);
    connect(FCheck, &QCheckBox::clicked, this, &TCorrectionRow::enableClicked);
    optionsLayout->addWidget(FCheck);
    FButtons = new QWidget(options);
    FButtons->setObjectName(QString("Pnl%1CorrButtons").arg(key));
    auto* buttons = new QHBoxLayout(FButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < info.buttons.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(Translate(info.buttons[i])), FButtons);
        // The object name uses the untranslated button text, so it does not change with the
        // language.
        button->setObjectName(QString("Btn%1%2Corr").arg(info.buttons[i]).arg(key));
        if (curve == TCorrectionCurve::Psys)
            button->setToolTip(QString::fromStdString(Translate(i == 0 ? "Set default correction values for 1 bar pressure"
                                                                      : "Calculate correction values for actual working pressure")));
        // The button's index in info.buttons is what the host receives through presetClicked.
        connect(button, &QPushButton::clicked, this, [this, i] { emit presetClicked(int(i)); });
        buttons->addWidget(button);
    }
    optionsLayout->addWidget(FButtons);
    FButtons->setVisible(!info.buttons.empty());

    layout->addWidget(FLabels);
    layout->addWidget(FGridPanel, 1);
    layout->addWidget(FSpacer);
    // The caption has the same stretch as the grid panel, so it fills the grid's place when shown.
    layout->addWidget(caption, 1);
    layout->addWidget(options);
    caption->hide();
}

void TCorrectionRow::SetHeader(const TCorrectionHeader& header) {
    FGrid->setColumnCount(header.columns);
    for (int c = 0; c < header.columns; ++c) {
        // Columns beyond the given texts get an empty header.
        auto* item = new QTableWidgetItem(c < int(header.texts.size()) ? QString::fromStdString(header.texts[c]) : QString());
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        FGrid->setItem(0, c, item);
        // Existing value items are kept across repeated SetHeader calls; only columns without one
        // get a new item.
        if (!FGrid->item(1, c)) {
            auto* value = new QTableWidgetItem;
            value->setTextAlignment(Qt::AlignCenter);
            FGrid->setItem(1, c, value);
        }
    }
    ResizeGrid();
    RefreshValues();
}

void TCorrectionRow::ResizeGrid() {
    ResizeStringGridColumnsEqual(FGrid, FGrid->columnCount());
    ResizeStringGridRowsEqual(FGrid, 2);
}

void TCorrectionRow::WriteCell(int column) {
    // Rejects -1 (no column being edited), columns past the grid or past FValues, and the edit
    // column itself. For example, SelectColumn(3) after column 1 sets FEditColumn to 3 and
    // restores column 1's formatted value; at the first selection, WriteCell(-1) does nothing.
    if (column < 0 || column >= FGrid->columnCount() || column >= kCorrectionPoints || column == FEditColumn) return;
    QTableWidgetItem* item = FGrid->item(1, column);
    if (item) item->setText(QString::fromStdString(FormatCorrectionValue(FValues[column])));
}

void TCorrectionRow::SetValue(int point, double value) {
    if (point < 0 || point >= kCorrectionPoints) return;
    // The value is stored even when its column does not exist yet; SetHeader's refresh shows it
    // later.
    FValues[point] = value;
    WriteCell(point);
}

void TCorrectionRow::RefreshValues() {
    for (int c = 0; c < FGrid->columnCount(); ++c) WriteCell(c);
}

void TCorrectionRow::SetCurveEnabled(bool enabled) {
    const TCorrectionCurveInfo& info = CurveInfo(FCurve);
    {
        // The braces end the blocker before the visibility changes, so the check box's signals
        // work again after this call.
        const QSignalBlocker blocker(FCheck);
        FCheck->setChecked(enabled);
    }
    FLabels->setVisible(enabled);
    FGridPanel->setVisible(enabled);
    if (info.hasSpacer) FSpacer->setVisible(enabled);
    if (info.buttonsHide) FButtons->setVisible(enabled);
    if (auto* caption = findChild<QLabel*>(QString("Lbl%1CorrDisabled").arg(info.key))) caption->setVisible(!enabled);
    // The grid's sizes are recomputed whenever it is shown again.
    if (enabled) ResizeGrid();
}

void TCorrectionRow::SelectColumn(int column) {
    if (column == FEditColumn) return;
    const int previous = FEditColumn;
    FEditColumn = column;
    WriteCell(previous);
}

void TCorrectionRow::EditText(int column, const QString& text) {
    if (column < 0 || column >= FGrid->columnCount() || column >= kCorrectionPoints) return;
    const std::optional<double> value = ParseCorrectionText(FCurve, text.toStdString());
    // Unparseable text leaves FValues unchanged and emits nothing; Beep, when set, replaces the
    // system beep.
    if (!value) {
        if (Beep) Beep();
        else QApplication::beep();
        return;
    }
    FValues[column] = *value;
    emit valueEdited(column, *value);
    // RefreshValues skips FEditColumn, so the editor's text is left as typed while the other cells
    // are rewritten.
    RefreshValues();
}

void TCorrectionRow::LeaveGrid() {
    if (FEditColumn < 0) return;
    FEditColumn = -1;
    RefreshValues();
}

bool TCorrectionRow::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the viewport trigger a resize of the grid. The base filter's result is
    // returned, so the event is not consumed.
    if (event->type() == QEvent::Resize && watched == FGridViewport) ResizeGrid();
    return QWidget::eventFilter(watched, event);
}

} // namespace tesk
