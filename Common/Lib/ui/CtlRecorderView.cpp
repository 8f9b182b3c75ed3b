/*
 * Draws a recorded data graph that scrolls sideways, with a colour scale column on its left and a
 * column of channel values on its right. TRecGraphArea passes its paint, mouse, resize and scroll
 * events to TCtlRecorderView. The view hands the layout arithmetic to the Recorder* helpers and
 * its channel rows to a TCtlRecorderPanel. RefreshView is the central step: it applies the model's
 * pending refresh, repaints only the columns that changed, updates the value labels and then fits
 * the scroll range. FReviewPosition is the review cursor in viewport pixels, so the scroll
 * position is added to it to get a data column; FLastReviewPosition is already a data column.
 */
#include "ui/CtlRecorderView.h"

#include "Services/Common.h"
#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/PaintedTexts.h"
#include "Widgets/QtText.h"
#include "Widgets/ResizeHelper.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace tesk {

namespace {

QString ShortDate(TRecTime when)
{
    using namespace std::chrono;
    // Floors the time point to whole days and reads that day count as a calendar date, which is
    // then written in the system locale's short date format.
    const year_month_day ymd{local_days(floor<days>(when).time_since_epoch())};
    const QDate date(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())));
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

// A caption button over a value label, as the date-time and time-span strips are built.
QFrame* MakeStrip(QWidget* parent, const char* name, const char* captionName, const char* valueName,
                  QToolButton*& caption, QLabel*& value)
{
    // The caption and value widgets are returned through the reference parameters, so the caller's
    // members are set here before the strip is added to any layout.
    auto* strip = new QFrame(parent);
    strip->setObjectName(name);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    caption = new QToolButton(strip);
    caption->setObjectName(captionName);
    caption->setAutoRaise(true);
    caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    value = new QLabel(strip);
    value->setObjectName(valueName);
    value->setAlignment(Qt::AlignCenter);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    layout->addWidget(caption);
    layout->addWidget(value);
    return strip;
}

} // namespace

// ---- TRecGraphArea

TRecGraphArea::TRecGraphArea(TCtlRecorderView& view, QWidget* parent) : QAbstractScrollArea(parent), FView(view)
{
    setObjectName("ScrBRecView");
    viewport()->setObjectName("PntRecGraph");
    // Mouse tracking makes mouseMoveEvent arrive with no button held, which GraphMouseMove needs
    // to switch the cursor shape near the review line.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // PaintGraph and PaintTimeLine fill every pixel of the dirty area themselves, so Qt does not
    // need to clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Keeping the bar always shown keeps the viewport height, and so GraphHeight, from changing as
    // the graph grows wider than the view.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // With tracking on, every drag step of the bar reaches scrollContentsBy, so the value labels
    // follow the drag.
    horizontalScrollBar()->setTracking(true);
}

int TRecGraphArea::GraphHeight() const
{
    // Takes the time line, and the data stripes when shown, off the bottom of the viewport, and
    // never returns less than 1. For example, a 300 px viewport with the stripes hidden leaves 300
    // − kRecTimeLineHeight.
    return std::max(viewport()->height() - kRecTimeLineHeight - (FView.FDataStripesVisible ? kRecDataStripesHeight : 0), 1);
}

void TRecGraphArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    // The graph is painted first and the time line after it, both limited to the dirty rectangle.
    FView.PaintGraph(painter, area);
    FView.PaintTimeLine(painter, area);
}

void TRecGraphArea::mousePressEvent(QMouseEvent* event)
{
    // Only the left button grabs or moves the review cursor; x is in viewport coordinates.
    if (event->button() == Qt::LeftButton) FView.GraphMouseDown(event->position().toPoint().x());
}

void TRecGraphArea::mouseMoveEvent(QMouseEvent* event)
{
    FView.GraphMouseMove(event->position().toPoint().x());
}

void TRecGraphArea::mouseReleaseEvent(QMouseEvent*)
{
    // Any button's release ends a cursor drag.
    FView.GraphMouseUp();
}

void TRecGraphArea::resizeEvent(QResizeEvent* event)
{
    // The base class runs first so the viewport already has its new size when ResizeView reads
    // ViewWidth. Passing false keeps a resize from scrolling the graph on its own.
    QAbstractScrollArea::resizeEvent(event);
    FView.ResizeView(false);
}

void TRecGraphArea::scrollContentsBy(int, int)
{
    // The pixel offsets are ignored and the whole viewport is repainted, because painting reads
    // ScrollPosition directly.
    viewport()->update();
    FView.ScrollChanged();
}

// ---- TCtlRecorderView

TCtlRecorderView::TCtlRecorderView(TDataRecorder& recorder, QWidget* parent) : QWidget(parent), FRecorder(recorder)
{
    setObjectName("CtlRecorderView");
    FPnlRecView = new QWidget(this);
    FPnlRecView->setObjectName("PnlRecView");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(FPnlRecView);
    // One row holds the scale column, the graph (which takes the stretch) and the values column.
    auto* row = new QHBoxLayout(FPnlRecView);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Scale with the review buttons below it.
    FPnlRecScale = new QFrame(FPnlRecView);
    FPnlRecScale->setObjectName("PnlRecScale");
    auto* scaleLayout = new QVBoxLayout(FPnlRecScale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(0);
    // A local widget that paints the scale and exposes the texts it drew through IPaintsTexts. The
    // texts must be reset with Begin before each PaintScale.
    struct ScalePaint : QWidget, IPaintsTexts {
        TCtlRecorderView& view;
        TPaintedTexts texts;
        ScalePaint(TCtlRecorderView& v, QWidget* p) : QWidget(p), view(v) {}
        const TPaintedTexts& PaintedTexts() const override { return texts; }
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            // The labels belong inside the black border.
            texts.Begin(size(), rect().adjusted(1, 1, -1, -1));
            view.PaintScale(painter, texts);
        }
    };
    FPntRecScale = new ScalePaint(*this, FPnlRecScale);
    FPntRecScale->setObjectName("PntRecScale");
    FPnlRecScaleBottom = new QFrame(FPnlRecScale);
    FPnlRecScaleBottom->setObjectName("PnlRecScaleBottom");
    auto* review = new QHBoxLayout(FPnlRecScaleBottom);
    review->setContentsMargins(2, 2, 2, 2);
    auto* manual = new QFrame(FPnlRecScaleBottom);
    manual->setObjectName("PnlReviewManual");
    auto* manualLayout = new QHBoxLayout(manual);
    manualLayout->setContentsMargins(0, 0, 0, 0);
    manualLayout->setSpacing(2);
    // Its label shows the step that ReviewStep uses while it is checked.
    FChBReviewBigStep = new QCheckBox("x" + QString::number(kRecReviewBigStep), manual);
    FChBReviewBigStep->setObjectName("ChBReviewBigStep");
    FActReviewLeft = new QAction(this);
    FActReviewLeft->setObjectName("ActReviewLeft");
    FActReviewRight = new QAction(this);
    FActReviewRight->setObjectName("ActReviewRight");
    FBtBReviewManualLeft = new QToolButton(manual);
    FBtBReviewManualLeft->setObjectName("BtBReviewManualLeft");
    FBtBReviewManualLeft->setDefaultAction(FActReviewLeft);
    FBtBReviewManualLeft->setArrowType(Qt::LeftArrow);
    FBtBReviewManualLeft->setFixedSize(32, 32);
    FBtBReviewManualRight = new QToolButton(manual);
    FBtBReviewManualRight->setObjectName("BtBReviewManualRight");
    FBtBReviewManualRight->setDefaultAction(FActReviewRight);
    FBtBReviewManualRight->setArrowType(Qt::RightArrow);
    FBtBReviewManualRight->setFixedSize(32, 32);
    manualLayout->addWidget(FChBReviewBigStep);
    manualLayout->addWidget(FBtBReviewManualLeft);
    manualLayout->addWidget(FBtBReviewManualRight);
    review->addWidget(manual);
    scaleLayout->addWidget(FPntRecScale, 1);
    scaleLayout->addWidget(FPnlRecScaleBottom);
    // Each action moves the cursor one step; ReviewStep multiplies the step when the big-step box
    // is checked.
    connect(FActReviewLeft, &QAction::triggered, this, [this] { ReviewStep(-1); });
    connect(FActReviewRight, &QAction::triggered, this, [this] { ReviewStep(1); });

    FScrBRecView = new TRecGraphArea(*this, FPnlRecView);

    // Values column: the panel's rows over the date-time and time-span strips.
    FPnlRecValues = new QFrame(FPnlRecView);
    FPnlRecValues->setObjectName("PnlRecValues_Column");
    FPnlRecValues->setAutoFillBackground(true);
    QPalette palette = FPnlRecValues->palette();
    palette.setColor(QPalette::Window, ToQColor(kRecValuesColumn));
    FPnlRecValues->setPalette(palette);
    // A starting width only; ResizeValuesPanel replaces it from the view's width on the first
    // resize.
    FPnlRecValues->setFixedWidth(130);
    auto* valuesLayout = new QVBoxLayout(FPnlRecValues);
    valuesLayout->setContentsMargins(0, 0, 0, 0);
    valuesLayout->setSpacing(0);
    // The panel widget itself stays hidden; only its Panel() frame is moved into the values
    // column.
    FCtlPanel = new TCtlRecorderPanel(recorder, this);
    FCtlPanel->hide();
    valuesLayout->addWidget(FCtlPanel->Panel(), 1);
    FPnlRecDateTime = MakeStrip(FPnlRecValues, "PnlRecDateTime", "SpBRecDateText", "PnlRecTimeValue", FSpBRecDateText,
                                FPnlRecTimeValue);
    FPnlRecTimeSpan = MakeStrip(FPnlRecValues, "PnlRecTimeSpan", "SpBRecTimeSpanText", "PnlRecTimeSpanValue",
                                FSpBRecTimeSpanText, FPnlRecTimeSpanValue);
    FPnlRecTimeSpanValue->setText("00:00:00");
    FPnlRecTimeValue->setText("---");
    valuesLayout->addWidget(FPnlRecDateTime);
    valuesLayout->addWidget(FPnlRecTimeSpan);
    // Each caption switches to the other strip: clicking the date caption shows the time span
    // strip, and clicking the span caption shows the date strip.
    connect(FSpBRecDateText, &QToolButton::clicked, this, [this] { ShowRecTime(true); });
    connect(FSpBRecTimeSpanText, &QToolButton::clicked, this, [this] { ShowRecTime(false); });

    row->addWidget(FPnlRecScale);
    row->addWidget(FScrBRecView, 1);
    row->addWidget(FPnlRecValues);

    FCtlPanel->SetOnFindValueInBlock([this](int index, bool findMaximum) { FindAndMarkValueInBlock(index, findMaximum); });
    // The fonts follow the rows' height, also when the window gets smaller.
    FCtlPanel->Panel()->installEventFilter(this);
    FPntRecScale->installEventFilter(this);
    // Paired with UnregisterView in the destructor, so the recorder never keeps this view after it
    // is gone.
    FRecorder.RegisterView(this);

    // The view starts in twin view with the scale hidden and the time span strip shown.
    FCtlPanel->SetTwinView(true);
    FPnlRecScale->hide();
    FFullGraphsRange = false;
    ShowRecTime(true);
    RetranslateUI();
}

TCtlRecorderView::~TCtlRecorderView()
{
    FRecorder.UnregisterView(this);
}

QWidget* TCtlRecorderView::Graph() const
{
    // The viewport is the widget that is painted, not the scroll area around it.
    return FScrBRecView->viewport();
}

int TCtlRecorderView::ViewWidth() const
{
    return FScrBRecView->viewport()->width();
}

int TCtlRecorderView::ScrollPosition() const
{
    return FScrBRecView->horizontalScrollBar()->value();
}

void TCtlRecorderView::SetScrollPosition(int value)
{
    // The graph is as wide as needed to scroll there.
    if (value + ViewWidth() > FGraphWidth) {
        // The graph is widened first, so setValue is not clamped to the old range. For example,
        // with a width of 1000, a view of 400 and a value of 700, the width becomes 1100, the
        // range becomes 0..700 and 700 fits.
        FGraphWidth = value + ViewWidth();
        FScrBRecView->horizontalScrollBar()->setRange(0, std::max(FGraphWidth - ViewWidth(), 0));
    }
    FScrBRecView->horizontalScrollBar()->setValue(value);
}

void TCtlRecorderView::Beep()
{
    // An owner-supplied beep takes precedence over the common warning sound.
    if (FBeep)
        FBeep();
    else
        Common().PlayBeep(TMsgDlgType::mtWarning);
}

void TCtlRecorderView::SetVariablesOrder(const TOrderArray& order)
{
    FCtlPanel->Model().SetVariablesOrder(order, FRecorder.CurrentVariables());
    // The flag makes the next RefreshView retranslate the rows, refit the fonts and rebuild the
    // scale geometry.
    FCtlPanel->Model().RequireRefresh();
}

void TCtlRecorderView::PrepareValuesPanel()
{
    // The variables type is set only here and only when it is still unset, because it has to be in
    // place before the rows are prepared.
    if (FCtlPanel->Model().VariablesType() == UNKNOWN_VARIABLES)
        FCtlPanel->SetVariablesType(RECORDER_BUFFER_VARIABLES);
    // The colours are set before the rows are built, so the new rows pick them up.
    FCtlPanel->SetPanelColors(RecorderSlotColors());
    FCtlPanel->PrepareValuesPanel(kRecorderViewPanels, true);
    FCtlPanel->RetranslateUI();
    UpdateFonts();
}

// ---- Refresh

void TCtlRecorderView::InvalidateColumns(int fromColumn, int toColumn)
{
    // Turns an inclusive range of data columns into viewport x by subtracting the scroll position.
    // For example, with l = 200, columns 499..501 repaint x 299 with a width of 3.
    const int l = ScrollPosition();
    FScrBRecView->viewport()->update(QRect(fromColumn - l, 0, toColumn - fromColumn + 1, FScrBRecView->viewport()->height()));
}

void TCtlRecorderView::RefreshView(bool fullRepaint, bool canChangePos)
{
    // A refresh re-enters through scrolling and resizing; once is enough.
    if (FInRefresh) return;
    FInRefresh = true;
    TCtlRecorderPanel& panel = *FCtlPanel;
    // A pending refresh retranslates the rows, refits the fonts, rebuilds the scale and forces a
    // full repaint.
    if (panel.Model().TakeRefreshRequired()) {
        panel.RetranslateUI();
        UpdateFonts();
        UpdateScaleGeometry();
        fullRepaint = true;
    }
    if (panel.Model().TakeRedrawRequired()) FScrBRecView->viewport()->update();

    // Position is the column being written next, so while recording the labels show column p − 1.
    const int p = FRecorder.Position();
    const int l = ScrollPosition();
    const bool recording = FRecorder.Recording();
    // Only on the change from recording to stopped can RecorderReviewAfterStop move the cursor.
    if (FWasRecording && !recording)
        if (const auto review = RecorderReviewAfterStop(l, FReviewPosition, p, ViewWidth())) FReviewPosition = *review;
    FWasRecording = recording;
    const bool advanced = p != FLastPosition;
    if (advanced && recording) {
        // While recording, only the strip from one column before the old position to one past the
        // new one is repainted, which covers the line joins and the moved position line.
        InvalidateColumns(FLastPosition - 1, p + 1);
    } else if (fullRepaint) {
        FPntRecScale->update();
        FScrBRecView->viewport()->update();
    }
    // The labels are updated when the data advanced, when the cursor's data column differs from
    // the last one drawn (because of a scroll or a cursor move), or on a full repaint.
    if (advanced || FLastReviewPosition - l != FReviewPosition || fullRepaint) {
        if (ReviewAllowed()) {
            // The old cursor column and the new one are both repainted, so the old line is erased
            // and the new one drawn.
            InvalidateColumns(FLastReviewPosition, FLastReviewPosition);
            InvalidateColumns(l + FReviewPosition, l + FReviewPosition);
            FLastReviewPosition = l + FReviewPosition;
            UpdateValueLabels(l + FReviewPosition);
        } else {
            UpdateValueLabels(p - 1);
        }
        FLastPosition = p;
    }
    // The guard is cleared before ResizeView, so a scroll it causes can refresh once through
    // ScrollChanged. That refresh calls ResizeView with false and goes no deeper.
    FInRefresh = false;
    ResizeView(canChangePos);
}

void TCtlRecorderView::ResizeView(bool canChangePos)
{
    const int w = ViewWidth();
    const int l = ScrollPosition();
    const int p = FRecorder.Position();
    // The graph width only grows; it becomes at least what RecorderNeededWidth asks for at this
    // scroll position and data count.
    const int needed = RecorderNeededWidth(l, w, p, FRecorder.DataCount());
    if (FGraphWidth < needed) FGraphWidth = needed;
    QScrollBar* bar = FScrBRecView->horizontalScrollBar();
    // One page is one view width, so a page click scrolls by a whole screen.
    bar->setPageStep(std::max(w, 1));
    bar->setSingleStep(8);
    bar->setRange(0, std::max(FGraphWidth - w, 0));
    if (!canChangePos) return;
    // SetScrollPosition widens the graph when the rounding of the two quarters leaves it a
    // column short.
    if (const auto scroll = RecorderAutoScroll(l, w, p, FRecorder.Clearing())) SetScrollPosition(*scroll);
}

void TCtlRecorderView::ScrollChanged()
{
    // Scrolling refreshes the labels only when review is allowed, and never while a refresh is
    // already running.
    if (FInRefresh || !ReviewAllowed()) return;
    RefreshView(false, false);
    // Repainting at once keeps the values column in step during a scroll drag instead of waiting
    // for the event loop.
    FPnlRecValues->repaint();
}

void TCtlRecorderView::UpdateValueLabels(int position)
{
    TCtlRecorderPanel& panel = *FCtlPanel;
    const auto sample = FRecorder.FindSample(position);
    // Both the sample and its block are needed: the block's SetIndex chooses the channel list that
    // was current when the sample was recorded.
    const auto block = sample ? FRecorder.FindBlock(position) : std::nullopt;
    if (!sample || !block) {
        // With no data under the cursor, every row shows "---" and the captions go back to their
        // plain, non-bold texts.
        for (int i = 0; i < panel.ValuesCount(); ++i) panel.SetValueText(i, "---");
        FSpBRecDateText->setToolTip(Q(_("Date and time of recorded sample")));
        FSpBRecTimeSpanText->setToolTip(Q(_("Time since start of recording")));
        FSpBRecDateText->setText(Q(_("Date and time")));
        QFont font = FSpBRecDateText->font();
        font.setBold(false);
        FSpBRecDateText->setFont(font);
        FPnlRecTimeValue->setText("---");
        FPnlRecTimeSpanValue->setText(Q(RecorderSpanText(std::chrono::milliseconds(0))));
        return;
    }
    const TVariableRecList channels = FRecorder.SetVariables(block->SetIndex);
    for (int i = 0; i < panel.ValuesCount(); ++i) {
        const TRecRow& row = panel.Model().Rows()[static_cast<size_t>(i)];
        // A row shows "---" when it has no channel or when the sample holds no value under that
        // row's name.
        const auto value = row.HasChannel() ? RecorderSampleValue(*sample, channels, row.Name()) : std::nullopt;
        // The display format comes from the row's source variable, or stays empty when the row has
        // none.
        const std::string format = row.HasChannel() && row.ARec->Source ? row.ARec->Source->DisplayFormat() : "";
        panel.SetValueText(i, value ? Q(RecorderValueText(*value, format)) : QString("---"));
    }
    const QString date = ShortDate(sample->When);
    const QString time = Q(RecorderTimeOfDayText(sample->When));
    // Once a sample is shown, the date moves into the caption in bold and the time of day goes
    // into the value label.
    FSpBRecDateText->setText(Q(_("Date:")) + "  " + date);
    QFont font = FSpBRecDateText->font();
    font.setBold(true);
    FSpBRecDateText->setFont(font);
    FPnlRecTimeValue->setText(time);
    FPnlRecTimeValue->setToolTip(date + "  " + time);
    const auto first = FRecorder.FindSample(0);
    const auto previous = FRecorder.FindSample(position - 1);
    // The span runs from the sample at column 0 to this one; with no first sample it is zero.
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(sample->When - (first ? first->When : sample->When));
    std::optional<std::chrono::milliseconds> gap;
    // The gap to the previous column's sample is left out at column 0 or wherever that sample is
    // missing.
    if (previous) gap = std::chrono::duration_cast<std::chrono::milliseconds>(sample->When - previous->When);
    const QString spanText = Q(RecorderSpanText(span, gap));
    FPnlRecTimeSpanValue->setText(spanText);
    FPnlRecTimeSpanValue->setToolTip(spanText);
}

// ---- Painting

void TCtlRecorderView::PaintGraph(QPainter& painter, const QRect& area)
{
    const int l = ScrollPosition();
    const int h = FScrBRecView->GraphHeight();
    // One column beyond each side of the dirty area, so the lines join what is already drawn.
    const int from = std::max(l + area.left() - 1, 0);
    // Data columns from..to cover the dirty area; from is clamped at column 0.
    const int to = l + area.right() + 1;
    const auto slotList = RecorderGraphSlots(FCtlPanel->Model());
    const TRecGraphFrame frame = BuildRecorderGraphFrame(FRecorder, from, to, h, slotList, TwinView(), FFullGraphsRange);

    painter.setClipRect(area);
    // Background: runs of equal colour as one rectangle each.
    for (size_t i = 0; i < frame.Columns.size();) {
        size_t j = i + 1;
        while (j < frame.Columns.size() && frame.Columns[j].Color == frame.Columns[i].Color &&
               frame.Columns[j].X == frame.Columns[j - 1].X + 1)
            ++j;
        painter.fillRect(frame.Columns[i].X - l, 0, static_cast<int>(j - i), h, ToQColor(frame.Columns[i].Color));
        i = j;
    }
    // Columns from FillFrom up to the right edge, where the frame has no data, get the plain
    // background.
    if (frame.FillFrom <= to) painter.fillRect(frame.FillFrom - l, 0, to - frame.FillFrom + 1, h, ToQColor(kRecBackground));

    // Grid dots.
    QPolygon dots;
    // Dot columns crossed with dot rows, plus line rows crossed with line columns, are gathered
    // into one polygon and drawn in a single drawPoints call.
    const auto dotRows = RecorderGridDotRows(h);
    for (int x = from; x <= to; ++x)
        if (RecorderGridDotColumn(x))
            for (int y : dotRows) dots << QPoint(x - l, y);
    for (int y : RecorderGridLineRows(h))
        for (int x = from; x <= to; ++x)
            if (RecorderGridLineColumn(x)) dots << QPoint(x - l, y);
    painter.setPen(ToQColor(kRecGridDot));
    painter.drawPoints(dots);

    painter.setPen(ToQColor(kRecPositionLine));
    const int p = FRecorder.Position() - l;
    // The position line is drawn at the write position, converted to viewport x.
    painter.drawLine(p, 0, p, h - 1);
    if (!FRecorder.Recording()) {
        painter.setPen(ToQColor(kRecCursor));
        // The review cursor is drawn only while not recording. Its data column is stored so that
        // RefreshView can repaint that column when the cursor leaves it.
        painter.drawLine(FReviewPosition, 0, FReviewPosition, h - 1);
        FLastReviewPosition = l + FReviewPosition;
    }

    for (const TRecPolyline& line : frame.Lines) {
        if (line.Points.empty()) continue;
        QPolygon polygon;
        polygon.reserve(static_cast<int>(line.Points.size()));
        for (const auto& point : line.Points) polygon << QPoint(point[0] - l, point[1]);
        // Each channel line is drawn 2 px wide in its slot colour; a line with one point is drawn
        // as a single point.
        painter.setPen(QPen(ToQColor(line.Color), 2));
        if (polygon.size() == 1)
            painter.drawPoint(polygon.front());
        else
            painter.drawPolyline(polygon);
    }
    // Clipping is turned off before PaintTimeLine draws with the same painter.
    painter.setClipping(false);
}

void TCtlRecorderView::PaintTimeLine(QPainter& painter, const QRect& area)
{
    // The time line's top edge matches the height GraphHeight removes, so the graph, the stripes
    // and the time line tile the viewport from top to bottom.
    const int top = FScrBRecView->viewport()->height() - kRecTimeLineHeight;
    if (FDataStripesVisible) {
        // The stripes sit directly above the time line and cover only the dirty area's width.
        const QRect stripes(area.left(), top - kRecDataStripesHeight, area.width(), kRecDataStripesHeight);
        painter.fillRect(stripes, Qt::white);
        painter.setPen(ToQColor(kRecStripeLine));
        painter.drawLine(stripes.left(), stripes.bottom(), stripes.right(), stripes.bottom());
    }
    painter.fillRect(area.left(), top, area.width(), kRecTimeLineHeight, ToQColor(kRecBackground));
    painter.setPen(Qt::black);
    painter.drawLine(area.left(), top, area.right(), top);
}

void TCtlRecorderView::PaintScale(QPainter& painter, TPaintedTexts& texts)
{
    const QRect all = FPntRecScale->rect();
    painter.fillRect(all, ToQColor(kRecBackground));
    painter.setPen(Qt::black);
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    const int h = FScrBRecView->GraphHeight();
    const bool twin = TwinView();
    const auto& rows = FCtlPanel->Model().Rows();
    // Outside twin view, only the first half of the rows have a scale.
    const int count = twin ? static_cast<int>(rows.size()) : std::min(static_cast<int>(rows.size()), kRecorderViewPanels / 2);
    // The lock is held for the whole loop because Lookup reads the variables.
    TVariablesLockGuard lock(VariablesLock());
    for (int s = 0; s < count; ++s) {
        const TRecRow& row = rows[static_cast<size_t>(s)];
        if (!row.HasChannel() || !row.ARec->Visible) continue;
        const QColor color = ToQColor(FCtlPanel->Model().SelectVariableColor(s));
        const TRecBand band = RecorderSlotBand(s, h, twin, FFullGraphsRange);
        const int bar = RecorderScaleBarX(s, twin, FScaleLabelWidth);
        painter.fillRect(bar, band.Top, kRecScaleBarWidth, band.Bottom - band.Top, color);
        // A white mark is drawn only when RecorderZeroMark places a zero inside the band.
        if (const auto zero = RecorderZeroMark(row.ARec->RangeMin, row.ARec->RangeMax, band))
            painter.fillRect(bar + 1, zero->Top, kRecScaleBarWidth - 2, zero->Bottom - zero->Top + 1, Qt::white);
        // In full graphs range, only the colour bars are drawn, with no labels.
        if (FFullGraphsRange) continue;
        const QFontMetrics metrics(painter.font());
        const TRecScaleLabels labels = RecorderScaleLabels(s, band, twin, metrics.height(), FScaleLabelWidth);
        auto rect = [](const TRecRect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); };
        const TVariable* variable = FCtlPanel->Lookup(row.Name());
        const TRecScaleTexts scale = RecorderScaleTexts(row.ARec->RangeMin, row.ARec->RangeMax, variable ? variable->VarUnit() : "");
        painter.setPen(color);
        texts.Draw(painter, rect(labels.Max), Qt::AlignHCenter | Qt::AlignTop, Q(scale.Max));
        texts.Draw(painter, rect(labels.Min), Qt::AlignHCenter | Qt::AlignBottom, Q(scale.Min));
        // The unit label is drawn only when the channel has a unit.
        if (!scale.Unit.empty()) texts.Draw(painter, rect(labels.Unit), Qt::AlignCenter, Q(scale.Unit));
    }
}

void TCtlRecorderView::UpdateScaleGeometry()
{
    // Every row's labels, shown or not, so the scale keeps its width through the view's toggles.
    std::vector<std::string> labels;
    {
        // The lock covers only reading the texts; measuring happens after it is released.
        TVariablesLockGuard lock(VariablesLock());
        for (const TRecRow& row : FCtlPanel->Model().Rows()) {
            if (!row.HasChannel()) continue;
            const TVariable* variable = FCtlPanel->Lookup(row.Name());
            TRecScaleTexts texts = RecorderScaleTexts(row.ARec->RangeMin, row.ARec->RangeMax, variable ? variable->VarUnit() : "");
            for (std::string* text : {&texts.Max, &texts.Min, &texts.Unit}) labels.push_back(std::move(*text));
        }
    }
    // Whole pixels up from the text's own width: a rounded advance can be a pixel short of the
    // pixels the text covers.
    const QFontMetricsF metrics(FPntRecScale->font());
    int widest = 0;
    for (const std::string& text : labels)
        widest = std::max(widest, static_cast<int>(std::ceil(metrics.horizontalAdvance(Q(text)))));
    // The label width comes from the widest text. The column width then also has to fit the review
    // buttons' minimum width.
    FScaleLabelWidth = RecorderScaleLabelWidth(widest);
    const int width = RecorderScaleWidth(FScaleLabelWidth, FPnlRecScaleBottom->minimumSizeHint().width());
    // The width is set only when it differs from the current one.
    if (FPnlRecScale->minimumWidth() != width || FPnlRecScale->maximumWidth() != width) FPnlRecScale->setFixedWidth(width);
    // The bottom height follows the scroll bar's height and the stripes, so the review buttons
    // line up beside the graph's strips.
    const int bottom = RecorderScaleBottomHeight(FScrBRecView->horizontalScrollBar()->sizeHint().height(), FDataStripesVisible);
    if (FPnlRecScaleBottom->minimumHeight() != bottom || FPnlRecScaleBottom->maximumHeight() != bottom)
        FPnlRecScaleBottom->setFixedHeight(bottom);
    FPntRecScale->update();
}

// ---- Review cursor

void TCtlRecorderView::SetReviewPosition(int value)
{
    // The cursor is clamped to the viewport width, and the refresh repaints fully without moving
    // the scroll.
    FReviewPosition = RecorderClampReview(value, ViewWidth());
    RefreshView(true, false);
}

void TCtlRecorderView::ReviewStep(int direction)
{
    if (!ReviewAllowed()) return;
    // The step is 1 column, or kRecReviewBigStep columns when the box is checked.
    SetReviewPosition(FReviewPosition + direction * (FChBReviewBigStep->isChecked() ? kRecReviewBigStep : 1));
}

void TCtlRecorderView::GraphMouseDown(int x)
{
    if (!ReviewAllowed() || FReviewDragging) return;
    // A press within kRecCursorGrip of the cursor starts a drag and keeps the offset, so the line
    // does not jump to the mouse. For example, a cursor at 100 and a press at 103 give a delta of
    // −3; moving to 150 then puts the cursor at 147.
    if (std::abs(x - FReviewPosition) <= kRecCursorGrip) {
        FReviewDragging = true;
        FReviewDragDeltaX = FReviewPosition - x;
        return;
    }
    // A press anywhere else moves the cursor straight to the press.
    FReviewPosition = RecorderClampReview(x, ViewWidth());
    RefreshView(false, false);
}

void TCtlRecorderView::GraphMouseMove(int x)
{
    // The split cursor shows both while dragging and while hovering within grip distance.
    const bool grip = ReviewAllowed() && (FReviewDragging || std::abs(x - FReviewPosition) <= kRecCursorGrip);
    FScrBRecView->viewport()->setCursor(grip ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (!FReviewDragging || !ReviewAllowed()) return;
    FReviewPosition = RecorderClampReview(x + FReviewDragDeltaX, ViewWidth());
    RefreshView(false, false);
    FPnlRecValues->repaint();
}

void TCtlRecorderView::FindAndMarkValueInBlock(int variableIndex, bool findMaximum)
{
    // When review is not allowed the request beeps; a bad index or nothing found ends it silently.
    if (!ReviewAllowed()) return Beep();
    const TVariableRecList& list = FCtlPanel->Variables();
    if (variableIndex < 0 || variableIndex >= list.Count()) return;
    const auto found =
        RecorderFindExtreme(FRecorder, ScrollPosition() + FReviewPosition, RecChannelName(list.Item(variableIndex)), findMaximum);
    if (!found) return;
    // RecorderShowPosition gives both a scroll position and a cursor position in the viewport that
    // bring the found column into view.
    const TRecReviewTarget target = RecorderShowPosition(*found, ViewWidth());
    FInRefresh = true; // one refresh below, not one per scroll step
    SetScrollPosition(target.Scroll);
    FInRefresh = false;
    FReviewPosition = target.Cursor;
    RefreshView(true, false);
}

// ---- Properties and layout

void TCtlRecorderView::SetTwinView(bool value)
{
    // The panel switches first, because the column width and the fonts below depend on the new
    // mode.
    FCtlPanel->SetTwinView(value);
    ResizeValuesPanel();
    UpdateFonts();
    FPntRecScale->update();
    FScrBRecView->viewport()->update();
    RefreshView(true, false);
}

void TCtlRecorderView::SetFullGraphsRange(bool value)
{
    FFullGraphsRange = value;
    FPntRecScale->update();
    FScrBRecView->viewport()->update();
    RefreshView(true, false);
}

void TCtlRecorderView::SetScalePanelVisible(bool value)
{
    FPnlRecScale->setVisible(value);
}

void TCtlRecorderView::SetValuePanelVisible(bool value)
{
    FPnlRecValues->setVisible(value);
}

void TCtlRecorderView::SetDataStripesVisible(bool value)
{
    FDataStripesVisible = value;
    // The stripes change the graph height and the scale's bottom height, so the geometry and the
    // scroll range are redone.
    UpdateScaleGeometry();
    ResizeView(false);
    FScrBRecView->viewport()->update();
}

void TCtlRecorderView::ShowRecTime(bool timeSpan)
{
    FShowTimeSpan = timeSpan;
    // Exactly one of the two strips is visible at any time.
    FPnlRecTimeSpan->setVisible(timeSpan);
    FPnlRecDateTime->setVisible(!timeSpan);
}

void TCtlRecorderView::ResizeValuesPanel()
{
    const int width = FPnlRecView->width();
    // Before the first layout the width can be zero, and then nothing is changed; otherwise the
    // column is at least 60 px wide.
    if (width <= 0) return;
    FPnlRecValues->setFixedWidth(
        std::max(RecorderValuesColumnWidth(width, TwinView(), FCtlPanel->Model().ExtendedStyle()), 60));
}

void TCtlRecorderView::UpdateFonts()
{
    FCtlPanel->UpdateDescPanels();
    FCtlPanel->UpdateValueFonts();
    for (QLabel* value : {FPnlRecTimeSpanValue, FPnlRecTimeValue}) {
        QFont font = value->font();
        // Both labels are sized against the time span caption: its point size scaled by the height
        // ratio, plus 1, clamped to 8..16. The max with 1 covers a pointSize of −1 when the font
        // is set in pixels.
        const int size = RecorderValueFontSize(std::max(FSpBRecTimeSpanText->font().pointSize(), 1), value->height(),
                                               FSpBRecTimeSpanText->height(), 4) + 1;
        font.setPointSize(std::clamp(size, 8, 16));
        // The longest span text must fit the column.
        const QString widest = "00:00:00.000  (999ms)";
        // The size then drops 1 point at a time, down to 6, until the widest span text fits the
        // column less 4 px. For example, 14 pt text wider than the 126 px it has for a 130 px
        // column drops to 13, then 12, and so on.
        while (font.pointSize() > 6 && QFontMetrics(font).horizontalAdvance(widest) > FPnlRecValues->width() - 4)
            font.setPointSize(font.pointSize() - 1);
        value->setFont(font);
    }
}

void TCtlRecorderView::RetranslateUI()
{
    // The date caption's text is left to UpdateValueLabels, which writes either the plain caption
    // or the sample's date.
    FSpBRecDateText->setToolTip(Q(_("Date and time of recorded sample")));
    FSpBRecTimeSpanText->setText(Q(_("Recording time")));
    FSpBRecTimeSpanText->setToolTip(Q(_("Time since start of recording")));
    FChBReviewBigStep->setText("x" + QString::number(kRecReviewBigStep));
    FCtlPanel->RetranslateUI();
    // The scale is measured again after the rows have been retranslated.
    UpdateScaleGeometry();
}

void TCtlRecorderView::PrepareControls(TResizeHelper* helper)
{
    // Without a helper there is nothing to register.
    if (helper == nullptr) return;
    for (QWidget* c : {static_cast<QWidget*>(FScrBRecView), FScrBRecView->viewport(), static_cast<QWidget*>(FPnlRecValues),
                       static_cast<QWidget*>(FPnlRecDateTime), static_cast<QWidget*>(FPnlRecTimeSpan),
                       static_cast<QWidget*>(FSpBRecDateText), static_cast<QWidget*>(FSpBRecTimeSpanText),
                       static_cast<QWidget*>(FPnlRecTimeValue), static_cast<QWidget*>(FPnlRecTimeSpanValue)})
        helper->AddIgnoredControl(c, false, false);
    // The scale sizes itself to its labels at their scaled font and to the graph's strips beside
    // its review buttons (which keep their size to fit there).
    for (QWidget* c : {static_cast<QWidget*>(FPnlRecScale), static_cast<QWidget*>(FPnlRecScaleBottom),
                       static_cast<QWidget*>(FBtBReviewManualLeft), static_cast<QWidget*>(FBtBReviewManualRight)})
        helper->AddIgnoredControl(c, true, false);
    FCtlPanel->PrepareControls(helper);
}

bool TCtlRecorderView::eventFilter(QObject* watched, QEvent* event)
{
    // A new scale font changes the label widths, so the scale column is measured again.
    if (watched == FPntRecScale && event->type() == QEvent::FontChange) UpdateScaleGeometry();
    if (watched == FCtlPanel->Panel() && event->type() == QEvent::Resize && !FFontsPending) {
        // Once the rows have their new heights.
        FFontsPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FFontsPending = false;
                UpdateFonts();
            },
            Qt::QueuedConnection);
    }
    // Events pass on to the base filter and are never consumed here.
    return QWidget::eventFilter(watched, event);
}

void TCtlRecorderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The values column width follows the view's width and the twin mode.
    ResizeValuesPanel();
}

} // namespace tesk
