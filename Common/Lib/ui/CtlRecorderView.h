#pragma once
// The recorder view: the scale on the left, the graph of the recorder buffer in the middle (one
// pixel column per sample, scrolling horizontally) and the values panel on the right.
//
// The graph is a scroll area whose viewport paints only the visible window over a virtual width:
// a widget as wide as a long recording would exceed the window system's size limits. While
// recording, each tick invalidates only the columns added since the last one.
#include "Recorder/RecorderViewModel.h"
#include "ui/CtlRecorderPanel.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace tesk {

class TCtlRecorderView;
class TPaintedTexts;
class TResizeHelper;

// The scroll box: its viewport ("PntRecGraph") paints the graph window, the data stripes and
// the time line.
class TRecGraphArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TRecGraphArea(TCtlRecorderView& view, QWidget* parent = nullptr);
    // The graph's height: the viewport less the time line (and the stripes when shown).
    int GraphHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    TCtlRecorderView& FView;
};

class TCtlRecorderView : public QWidget, public IRecorderView {
    Q_OBJECT
public:
    explicit TCtlRecorderView(TDataRecorder& recorder, QWidget* parent = nullptr);
    ~TCtlRecorderView() override;

    QWidget* Panel() const { return FPnlRecView; }
    TCtlRecorderPanel& CtlPanel() { return *FCtlPanel; }
    TDataRecorder& Recorder() { return FRecorder; }

    // ---- IRecorderView
    void RefreshView(bool fullRepaint, bool canChangePos) override;
    void RefreshValues() override { PrepareValuesPanel(); }
    void RequireRefresh() override { FCtlPanel->Model().RequireRefresh(); }
    void GetVariablesOrder(TOrderArray& order) override { order = FCtlPanel->Model().GetVariablesOrder(); }
    void SetVariablesOrder(const TOrderArray& order) override;

    // 16 rows in the extended style with the slot colours, labelled and sized.
    void PrepareValuesPanel();
    void UpdateValueLabels(int position);
    void ResizeView(bool canChangePos);
    void ResizeValuesPanel();
    void UpdateFonts();
    void RetranslateUI();
    void PrepareControls(TResizeHelper* helper);
    void ShowRecTime(bool timeSpan);
    bool RecTimeSpanShown() const { return FShowTimeSpan; }
    void FindAndMarkValueInBlock(int variableIndex, bool findMaximum);

    bool TwinView() const { return FCtlPanel->TwinView(); }
    void SetTwinView(bool value);
    bool FullGraphsRange() const { return FFullGraphsRange; }
    void SetFullGraphsRange(bool value);
    bool ScalePanelVisible() const { return !FPnlRecScale->isHidden(); }
    void SetScalePanelVisible(bool value);
    bool ValuePanelVisible() const { return !FPnlRecValues->isHidden(); }
    void SetValuePanelVisible(bool value);
    bool DataStripesVisible() const { return FDataStripesVisible; }
    void SetDataStripesVisible(bool value);
    int ReviewPosition() const { return FReviewPosition; }
    void SetReviewPosition(int value);
    bool ReviewAllowed() const { return !FRecorder.Recording() && !FRecorder.Replaying(); }
    void ReviewStep(int direction);

    int ScrollPosition() const;
    void SetScrollPosition(int value);
    int GraphWidth() const { return FGraphWidth; }
    int ViewWidth() const;
    TRecGraphArea* GraphArea() const { return FScrBRecView; }
    QWidget* Graph() const;
    QAction* ActReviewLeft() const { return FActReviewLeft; }
    QAction* ActReviewRight() const { return FActReviewRight; }
    // A beep for refused requests; the user interface's unless set.
    void SetOnBeep(std::function<void()> beep) { FBeep = std::move(beep); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TRecGraphArea;
    void PaintGraph(QPainter& painter, const QRect& area);
    void PaintScale(QPainter& painter, TPaintedTexts& texts);
    // The scale's width for its labels at its font, and its review strip's height.
    void UpdateScaleGeometry();
    void PaintTimeLine(QPainter& painter, const QRect& area);
    void GraphMouseDown(int x);
    void GraphMouseMove(int x);
    void GraphMouseUp() { FReviewDragging = false; }
    void ScrollChanged();
    void InvalidateColumns(int fromColumn, int toColumn);
    void Beep();

    TDataRecorder& FRecorder;
    QWidget* FPnlRecView;
    QFrame* FPnlRecScale;
    QWidget* FPntRecScale;
    QFrame* FPnlRecScaleBottom;
    QCheckBox* FChBReviewBigStep;
    QToolButton* FBtBReviewManualLeft;
    QToolButton* FBtBReviewManualRight;
    QAction* FActReviewLeft;
    QAction* FActReviewRight;
    TRecGraphArea* FScrBRecView;
    QFrame* FPnlRecValues;
    TCtlRecorderPanel* FCtlPanel;
    QFrame* FPnlRecDateTime;
    QToolButton* FSpBRecDateText;
    QLabel* FPnlRecTimeValue;
    QFrame* FPnlRecTimeSpan;
    QToolButton* FSpBRecTimeSpanText;
    QLabel* FPnlRecTimeSpanValue;

    int FScaleLabelWidth = kRecScaleLabelWidth;
    int FGraphWidth = 2000;
    int FLastReviewPosition = -1;
    int FLastPosition = 0;
    int FReviewPosition = kRecInitialReviewPosition;
    bool FReviewDragging = false;
    int FReviewDragDeltaX = 0;
    bool FFullGraphsRange = false;
    bool FDataStripesVisible = false;
    bool FShowTimeSpan = true;
    bool FInRefresh = false;
    bool FWasRecording = false; // at the last refresh
    bool FFontsPending = false;
    std::function<void()> FBeep;
};

} // namespace tesk
