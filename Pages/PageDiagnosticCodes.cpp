/*
 * Shows the device's recorded diagnostic error codes in a table and, below a splitter, the freeze
 * frame stored with the selected code. ReadInput copies the error records, the present-error
 * bytes, the freeze-frame codes and the work times out of the UI state under the variables lock.
 * DiagnosticCodesRows turns that input into FView, and FillGrid writes FView's texts and
 * per-column role data into reused items. TCodesDelegate draws the LEDs, check pictures and freeze
 * icons from that role data, and ShowFreezeFrame fills the bottom boxes for the current row. The
 * context menu and double-click both lead to ActionSettings.
 */
#include "Pages/PageDiagnosticCodes.h"

#include "Application/core/ControllerActions.h"
#include "Application/core/Logic.h"
#include "Device/Manager.h"
#include "Application/ui/QtController.h"
#include "Model/UserWrite.h"
#include "Model/VariableList.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/ResizeHelper.h"

#include <cmath>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tesk {

namespace {

// The order must match the eight texts FillGrid writes per row and the column checks in the
// delegate and in FillGrid.
enum TColumn { colError, colFlash, colDescription, colCount, colLastTime, colPresent, colFreeze, colAction };
// What each row keeps beside its texts: the code (column 0), the check picture (5), the freeze
// frame number (6), and the flash pattern for drawing (1).
constexpr int kRowDataRole = Qt::UserRole + 1;
// This is the LED diameter in pixels. Each pattern letter moves the next LED 13 px right.
constexpr int kLedSize = 11;

// An upper-case letter gives the bright red or green and a lower-case letter the dark one. Any
// other character gives an invalid colour, which the delegate skips while still advancing, so it
// leaves an empty slot.
QColor LedColor(QChar letter) {
    switch (letter.unicode()) {
    case 'R': return QColor(255, 0, 0);
    case 'r': return QColor(110, 0, 0);
    case 'G': return QColor(0, 230, 0);
    case 'g': return QColor(0, 90, 0);
    default: return {};
    }
}

// The three strokes lie at 0, 60 and 120 degrees through the centre. Each runs the rect's full
// height: for the 14 px pixmap rect, k is 7 and each stroke is 14 px long.
void DrawFreezeIcon(QPainter& p, const QRect& r) {
    // A small snowflake: three crossing strokes in ice blue.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 110, 200), 2));
    const QPointF c = QRectF(r).center();
    const double k = r.height() / 2.0;
    for (int i = 0; i < 3; ++i) {
        const double a = i * 3.14159265 / 3;
        p.drawLine(QPointF(c.x() - k * std::cos(a), c.y() - k * std::sin(a)),
                   QPointF(c.x() + k * std::cos(a), c.y() + k * std::sin(a)));
    }
    p.restore();
}

// The flash code LEDs, the "Present" check pictures and the freeze-frame icon over the texts.
class TCodesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The default paint runs first, so text and selection lie underneath. The LED, check or icon
    // is then drawn on top, using only the cell's kRowDataRole value.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        const QVariant data = index.data(kRowDataRole);
        const QRect r = option.rect;
        if (index.column() == colFlash) {
            const QString pattern = data.toString();
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            // LEDs start 4 px in and are centred vertically. For the pattern "RrG" they sit at
            // left+4, left+17 and left+30.
            int x = r.left() + 4;
            for (QChar letter : pattern) {
                const QColor color = LedColor(letter);
                if (color.isValid()) {
                    p->setPen(QColor(40, 40, 40));
                    p->setBrush(color);
                    p->drawEllipse(QRect(x, r.top() + (r.height() - kLedSize) / 2, kLedSize, kLedSize));
                }
                x += kLedSize + 2;
            }
            p->restore();
        } else if (index.column() == colPresent && data.isValid()) {
            const int picture = data.toInt();
            QStyleOptionButton box;
            const int size = 13;
            box.rect = QRect(r.left() + (r.width() - size) / 2, r.top() + (r.height() - size) / 2, size, size);
            box.state = QStyle::State_Enabled;
            // Only the two checked pictures draw the box as on.
            box.state |= picture == ppChecked || picture == ppCheckedPressed ? QStyle::State_On : QStyle::State_Off;
            // This treats every picture value from ppUncheckedPressed upward as a pressed one, so
            // it relies on the order of those values.
            if (picture >= ppUncheckedPressed) box.state |= QStyle::State_Sunken;
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p);
        } else if (index.column() == colFreeze && data.toInt() > 0) {
            // The icon is 16 px at most and shrinks to the row height minus 4 in short rows.
            const int size = std::min(16, r.height() - 4);
            DrawFreezeIcon(*p, QRect(r.left() + (r.width() - size) / 2, r.top() + (r.height() - size) / 2, size, size));
        }
    }
};

// The freeze-frame icon as a label's picture.
QPixmap FreezeIconPixmap() {
    // The transparent fill keeps the label's own background around the snowflake, which is drawn 1
    // px inside the edges.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    DrawFreezeIcon(p, QRect(1, 1, 14, 14));
    return pixmap;
}

} // namespace

TPageDiagnosticCodes::TPageDiagnosticCodes(TLogic* logic, QWidget* parent)
    : TBasePage("PageDiagnosticCodes", true, parent), FLogic(logic)
{
    auto* page = new QVBoxLayout(PnlPage());
    page->setContentsMargins(4, 4, 4, 4);
    // The top pane holds the code table and the reducer warning; the bottom pane holds the freeze
    // frame.
    FSplitter = new QSplitter(Qt::Vertical, PnlPage());
    FSplitter->setObjectName("SptDiagnosticCodes");
    page->addWidget(FSplitter, 1);

    auto* top = new QWidget(FSplitter);
    top->setObjectName("PnlDiagnosticCodes");
    auto* topLayout = new QGridLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    // The table starts with one row; SetRowCount never lets it drop below one.
    FGrid = new QTableWidget(1, kDiagnosticCodeColumns, top);
    FGrid->setObjectName("StGDiagnosticCodes");
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setHighlightSections(false);
    FGrid->setItemDelegate(new TCodesDelegate(FGrid));
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    topLayout->addWidget(FGrid, 0, 0);
    FLblZero = new QLabel(top);
    FLblZero->setObjectName("LblZeroDiagnosticCodes");
    FLblZero->setAlignment(Qt::AlignCenter);
    QFont zeroFont = FLblZero->font();
    zeroFont.setBold(true);
    FLblZero->setFont(zeroFont);
    // The zero label shares grid cell 0,0 with the table, so it lies over it. It lets mouse events
    // through so the table still gets clicks and the context menu.
    FLblZero->setAttribute(Qt::WA_TransparentForMouseEvents);
    topLayout->addWidget(FLblZero, 0, 0, Qt::AlignCenter);

    FPnlStatus = new QWidget(top);
    FPnlStatus->setObjectName("PnlDiagnCodeStatus");
    auto* statusLayout = new QHBoxLayout(FPnlStatus);
    statusLayout->setContentsMargins(0, 2, 0, 0);
    FPnlWarning = new QLabel(FPnlStatus);
    FPnlWarning->setObjectName("PnlDiagnCodeWarning");
    FPnlWarning->setAlignment(Qt::AlignCenter);
    FPnlWarning->setAutoFillBackground(true);
    QPalette warn = FPnlWarning->palette();
    warn.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));
    FPnlWarning->setPalette(warn);
    FPnlWarning->setBackgroundRole(QPalette::Window);
    FPnlWarning->setMinimumHeight(22);
    statusLayout->addWidget(FPnlWarning);
    topLayout->addWidget(FPnlStatus, 1, 0);
    // Both stay hidden until FillGrid finds a reducer warning in FView.
    FPnlStatus->hide();
    FPnlWarning->hide();

    auto* bottom = new QWidget(FSplitter);
    bottom->setObjectName("PnlFreezeFrame");
    bottom->setMinimumHeight(120);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 4, 0, 0);
    auto* caption = new QHBoxLayout;
    FSelImFreezeFrame = new QLabel(bottom);
    FSelImFreezeFrame->setObjectName("SelImFreezeFrame");
    FSelImFreezeFrame->setPixmap(FreezeIconPixmap());
    caption->addWidget(FSelImFreezeFrame);
    FPnlFreezeFrameText = new QLabel(bottom);
    FPnlFreezeFrameText->setObjectName("PnlFreezeFrameText");
    QFont captionFont = FPnlFreezeFrameText->font();
    captionFont.setBold(true);
    FPnlFreezeFrameText->setFont(captionFont);
    caption->addWidget(FPnlFreezeFrameText, 1);
    bottomLayout->addLayout(caption);

    FPnlFreezeFrameInfo = new QWidget(bottom);
    FPnlFreezeFrameInfo->setObjectName("PnlFreezeFrameInfo");
    auto* columns = new QHBoxLayout(FPnlFreezeFrameInfo);
    columns->setContentsMargins(0, 0, 0, 0);
    std::array<QWidget*, 3> cols{};
    std::array<QGridLayout*, 3> colLayouts{};
    for (int c = 0; c < 3; ++c) {
        cols[static_cast<size_t>(c)] = new QWidget(FPnlFreezeFrameInfo);
        cols[static_cast<size_t>(c)]->setObjectName(QString("PnlFreezeCol%1").arg(c + 1));
        colLayouts[static_cast<size_t>(c)] = new QGridLayout(cols[static_cast<size_t>(c)]);
        colLayouts[static_cast<size_t>(c)]->setContentsMargins(4, 0, 4, 0);
        colLayouts[static_cast<size_t>(c)]->setColumnStretch(1, 1);
        columns->addWidget(cols[static_cast<size_t>(c)], 1);
    }
    const auto boxes = DiagnosticFreezeFrameBoxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Boxes 0–3 go to the first column, 4–7 to the second and the rest to the third, with row
        // i % 4. For example, i = 9 lands in the third column, row 1.
        const size_t c = i < 4 ? 0 : i < 8 ? 1 : 2;
        QWidget* holder = cols[c];
        QGridLayout* layout = colLayouts[c];
        int row = static_cast<int>(i % 4);
        if (i == 11) {
            // The gas level box has a panel of its own, gated apart from its column.
            holder = new QWidget(cols[c]);
            holder->setObjectName("PnlFreezeFrame12");
            auto* own = new QGridLayout(holder);
            own->setContentsMargins(0, 0, 0, 0);
            own->setColumnStretch(1, 1);
            // The nested panel spans both label and value cells of its row, and its own label and
            // value start at row 0 inside it.
            layout->addWidget(holder, row, 0, 1, 2);
            layout = own;
            row = 0;
        }
        auto* label = new QLabel(holder);
        label->setObjectName(QString("LblFreeze%1").arg(i + 1));
        auto* value = new QLabel(holder);
        value->setObjectName(boxes[i].Name);
        value->setFrameShape(QFrame::StyledPanel);
        value->setMinimumWidth(90);
        value->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, row, 0);
        layout->addWidget(value, row, 1);
        // The label and value arrays are indexed by box position, so they must hold as many
        // entries as DiagnosticFreezeFrameBoxes returns.
        FFreezeLabels[i] = label;
        FFreezeValues[i] = value;
    }
    bottomLayout->addWidget(FPnlFreezeFrameInfo);
    bottomLayout->addStretch(1);
    // On resize the table pane gets three parts of the extra height for each part the freeze-frame
    // pane gets.
    FSplitter->setStretchFactor(0, 3);
    FSplitter->setStretchFactor(1, 1);

    FPopup = new QMenu(this);
    FPopup->setObjectName("PopMnDiagnosticCodes");
    FActSettings = new QAction(FPopup);
    FActSettings->setObjectName("MnIActionSettings");
    connect(FActSettings, &QAction::triggered, this, [this] { ActionSettings(); });
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FPopup->popup(FGrid->viewport()->mapToGlobal(at)); });
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { ActionSettings(); });
    // A new selection (user or programmatic) only changes which freeze frame is shown.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { ShowFreezeFrame(row); });

    // Headers come first because LayoutColumns measures header texts. FillGrid({}) then starts
    // with an empty view: one blank row with the zero label showing and no freeze frame.
    WriteHeaders();
    LayoutColumns();
    FillGrid({});
    AfterCreation(logic);
}

TPageDiagnosticCodes::~TPageDiagnosticCodes() { RemoveControlOverlays(this); }

// The menu is cleared first, so a repeated call does not duplicate entries. The read and clear
// actions are added only when the Qt controller has them, and the settings entry is always last
// and is the default.
void TPageDiagnosticCodes::SetActions(TControllerActions* actions, TQtController* qtActions) {
    FActions = actions;
    FPopup->clear();
    if (qtActions != nullptr) {
        for (const char* name : {"ActDiagnosticReadErrors", "ActDiagnosticClearErrors"})
            if (QAction* a = qtActions->Action(name)) FPopup->addAction(a);
        FPopup->addSeparator();
    }
    FPopup->addAction(FActSettings);
    FPopup->setDefaultAction(FActSettings);
}

void TPageDiagnosticCodes::WriteHeaders() {
    const auto headers = DiagnosticCodesHeaders();
    QStringList labels;
    for (const std::string& h : headers) labels << Q(h);
    FGrid->setHorizontalHeaderLabels(labels);
    FLblZero->setText(Q(_("No registered diagnostic errors")));
    FPnlWarning->setText(Q(_("Reducer temperature error - check sensor and measurement unit!")));
    FActSettings->setText(Q(_("Action settings")));
    FActSettings->setToolTip(Q(_("Set actions for diagnostic codes")));
    const auto boxes = DiagnosticFreezeFrameBoxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        FFreezeLabels[i]->setText(Q(_(boxes[i].Label)));
        // The test reads the first character, so an empty hint gives no tooltip. Hint must not be
        // null.
        FFreezeValues[i]->setToolTip(*boxes[i].Hint ? Q(_(boxes[i].Hint)) : QString());
    }
}

void TPageDiagnosticCodes::RetranslateUI() {
    // New header texts change the needed widths, so the columns are laid out again before the
    // table is refilled.
    WriteHeaders();
    SetRowCount();
    LayoutColumns();
    UpdateUI(false);
}

void TPageDiagnosticCodes::SetThreadOptions(bool pageActive) {
    if (FLogic == nullptr) return;
    TManager& manager = FLogic->Manager();
    TThreadOptions options = manager.ThreadOptions();
    // The error codes option is kept only while the page is active, so the device thread reads the
    // codes only then.
    if (pageActive)
        options.Include(optErrorsCodes);
    else
        options.Exclude(optErrorsCodes);
    manager.SetThreadOptions(options);
}

// Without logic the input stays default-constructed. Every value comes from the UI state's
// variables by indexed name, for example "EepromError_3_OccursCount".
TDiagnosticCodesInput TPageDiagnosticCodes::ReadInput() const {
    TDiagnosticCodesInput input;
    if (FLogic == nullptr) return input;
    const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    TVariablesLockGuard lock(VariablesLock());
    for (int j = 0; j < kDiagnosticCodeCount; ++j) {
        const std::string p = Format("EepromError_%d_", {j});
        TDiagnosticRecord& r = input.Records[static_cast<size_t>(j)];
        r.OccursCount = ui.IntValueOf(p + "OccursCount");
        r.TimeOfLastOccur = ui.IntValueOf(p + "TimeOfLastOccur");
        // Any nonzero overflow value counts as an overflowed last-occurrence time.
        r.TimeOverflow = ui.IntValueOf(p + "TimeOfLastOccurOverflow") != 0;
        r.Action = ui.IntValueOf(p + "Action");
    }
    for (int i = 0; i < 5; ++i)
        input.ActualErrorsBytes[static_cast<size_t>(i)] = static_cast<uint8_t>(ui.IntValueOf(Format("ActualErrorsByte_%d_", {i})));
    for (int k = 0; k < kDiagnosticFreezeFrames; ++k)
        input.FreezeFrameCodes[static_cast<size_t>(k)] = ui.IntValueOf(Format("FreezeFrame_%d_ErrorCode", {k}));
    input.PetrolSeconds = ui.IntValueOf("RealWorkTimeOnPetrol");
    input.GasSeconds = ui.IntValueOf("RealWorkTimeOnGas");
    input.Hemi = ui.IntValueOf("OptionEngineHemi") != 0;
    return input;
}

void TPageDiagnosticCodes::UpdateUI(bool pageActive) {
    if (FLogic == nullptr) return;
    // Only an active page pulls the error and freeze-frame sections from the device state. The
    // table is refilled from the UI state either way.
    if (pageActive)
        FLogic->CopySectionsFromDevState(TSectionNames{snAppErrors, snAppFreezeFrame},
                                         TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    FillGrid(ReadInput());
}

void TPageDiagnosticCodes::SetRowCount() {
    // With nothing recorded one blank row stays and the zero label shows over it. The row count is
    // set only when it differs, so existing items are not rebuilt.
    const int rows = std::max(1, FView.Recorded);
    if (FGrid->rowCount() != rows) FGrid->setRowCount(rows);
    FLblZero->setVisible(FView.Recorded == 0);
}

void TPageDiagnosticCodes::LayoutColumns() {
    const int client = FGrid->viewport()->width();
    // The columns grow from their designed widths: a page first shown larger than designed knows
    // its designed width from the helper's scale.
    if (FDefClientWidth <= 0 && FGrid->isVisible())
        FDefClientWidth = FHelper && FHelper->WidthScale() > 0 ? static_cast<int>(std::lround(client / FHelper->WidthScale())) : client;
    const double scale = FDefClientWidth > 0 ? static_cast<double>(client) / FDefClientWidth : 1.0;
    std::array<int, kDiagnosticCodeColumns> needed{};
    QHeaderView* header = FGrid->horizontalHeader();
    // Each header needs its text width plus both header margins and 8 px.
    // FitDiagnosticCodesColumns sets these needs against the scaled widths and the client width.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    for (int c = 0; c < kDiagnosticCodeColumns; ++c)
        if (const QTableWidgetItem* item = FGrid->horizontalHeaderItem(c))
            needed[static_cast<size_t>(c)] = header->fontMetrics().horizontalAdvance(item->text()) + margins;
    const auto widths = FitDiagnosticCodesColumns(DiagnosticCodesColumnWidths(scale), needed, client);
    for (int c = 0; c < kDiagnosticCodeColumns; ++c) FGrid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
    // Row height follows the table font plus 7 px, so it changes with translation or font.
    const int rowHeight = FGrid->fontMetrics().height() + 7;
    FGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
}

void TPageDiagnosticCodes::PrepareControls(TResizeHelper* helper) { FHelper = helper; }

void TPageDiagnosticCodes::UpdateControlSize(QWidget* control) {
    // A null control means every control is being resized; any other control except the table is
    // ignored.
    if (control != nullptr && control != FGrid) return;
    LayoutColumns();
    SetRowCount();
}

void TPageDiagnosticCodes::FillGrid(const TDiagnosticCodesInput& input) {
    // FView is replaced before SetRowCount reads its Recorded count.
    FView = DiagnosticCodesRows(input);
    // Filling is programmatic: the selection's signal must not run on every item.
    const QSignalBlocker block(FGrid);
    SetRowCount();
    for (int r = 0; r < static_cast<int>(FView.Rows.size()); ++r) {
        const TDiagnosticCodeRow& row = FView.Rows[static_cast<size_t>(r)];
        const std::string texts[kDiagnosticCodeColumns] = {row.Error, "", row.Description, row.Count,
                                                           row.LastTime, "", "", row.Action};
        for (int c = 0; c < kDiagnosticCodeColumns; ++c) {
            QTableWidgetItem* item = FGrid->item(r, c);
            // Items are created only where missing and are reused on every later refill.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                FGrid->setItem(r, c, item);
            }
            item->setText(Q(texts[c]));
            if (c == colError) item->setData(kRowDataRole, row.Code);
            // A row without a code gets an empty pattern, so the delegate draws no LEDs.
            if (c == colFlash) item->setData(kRowDataRole, row.Code ? Q(row.FlashCode) : QString());
            if (c == colPresent) item->setData(kRowDataRole, row.PresentPicture);
            if (c == colFreeze) item->setData(kRowDataRole, row.FreezeFrame);
            if (c == colCount || c == colLastTime) item->setTextAlignment(Qt::AlignCenter);
        }
    }
    // The signal blocker also swallows currentCellChanged here, so the freeze frame must be
    // refreshed explicitly for the current row.
    ShowFreezeFrame(FGrid->currentRow());
    FGrid->viewport()->update();
    FPnlStatus->setVisible(FView.ReducerWarning);
    FPnlWarning->setVisible(FView.ReducerWarning);
}

void TPageDiagnosticCodes::ShowFreezeFrame(int row) {
    // With no current row, the first visible row is used.
    if (row < 0) row = FGrid->rowAt(0);
    const TDiagnosticCodeRow* shown =
        row >= 0 && row < static_cast<int>(FView.Rows.size()) ? &FView.Rows[static_cast<size_t>(row)] : nullptr;
    // The panel shows "No freeze frame" when the row has no code, no freeze frame number, or there
    // is no logic.
    if (shown == nullptr || shown->Code == 0 || shown->FreezeFrame == 0 || FLogic == nullptr) {
        FPnlFreezeFrameText->setText(Q(_("No freeze frame")));
        FSelImFreezeFrame->hide();
        FPnlFreezeFrameInfo->hide();
        return;
    }
    FPnlFreezeFrameText->setText(Q(_("Freeze frame for selected error:")));
    FSelImFreezeFrame->show();
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    const std::string release = tesk.DeviceReleaseText();
    const TUIStateTesk& ui = tesk.UIState();
    // Freeze frame numbers start at 1 while the variables start at 0, so frame 2 reads
    // "FreezeFrame_1_…".
    const std::string prefix = Format("FreezeFrame_%d_", {shown->FreezeFrame - 1});
    const auto read = [&](const char* suffix) {
        TFreezeValue v;
        // A missing variable leaves the value default-constructed for FreezeFrameBoxText.
        if (const TVariable* var = ui.FindVariable(prefix + suffix)) {
            v.Formatted = var->Formatted();
            v.Unit = var->VarUnit();
            v.Raw = var->IntValue();
        }
        return v;
    };
    const auto boxes = DiagnosticFreezeFrameBoxes();
    TVariablesLockGuard lock(VariablesLock());
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Load boxes also read the "LoadTg" variable as a second value; every other box gets an
        // empty one.
        const TFreezeValue second = boxes[i].Content == TFreezeBoxContent::Load ? read("LoadTg") : TFreezeValue{};
        FFreezeValues[i]->setText(Q(FreezeFrameBoxText(boxes[i], release, read(boxes[i].Variable), second)));
    }
    FPnlFreezeFrameInfo->show();
}

void TPageDiagnosticCodes::ActionSettings() {
    // A disabled settings action stops both the menu entry and the double-click. Without an
    // actions object the dialog still opens.
    if (FActions != nullptr && !FActions->Enabled("ActDiagnosticErrorSettings")) return;
    const int row = FGrid->currentRow();
    if (row >= 0 && row < static_cast<int>(FView.Rows.size())) {
        const int code = FView.Rows[static_cast<size_t>(row)].Code;
        // Which code the dialog shows first is no setting: the write leaves the UI state unmodified.
        if (code > 0 && FLogic != nullptr)
            if (auto* v = FLogic->Setup().Tesk().UIState().FindVariable("LocalEditErrorAction"))
                ProgramWrite(*v, [code](TVariable& var) { var.SetIntValue(code); });
    }
    // The dialog opens even when no row is selected; only the preselected code is skipped then.
    if (FLogic != nullptr) FLogic->DiagnosticErrorSettings();
}

void TPageDiagnosticCodes::UpdateGUIToHardware() {
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    // Off-line mode counts as incompatible, so every release gate is evaluated as for an
    // incompatible device.
    const bool compatible = !FLogic->OffLineMode() && tesk.ModuleCompatible();
    const auto states = EvaluateReleaseGates(DiagnosticCodesGates(), compatible, tesk.DeviceReleaseText());
    ApplyReleaseGates(PnlPage(), states);
}

} // namespace tesk
