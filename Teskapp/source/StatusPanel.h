#pragma once
// The status block at the top of the readings side panel: the system-state line, the warning
// buttons, the hosted driver switch panel and the connection status line. Decisions come from
// Teskapp/core/StatusRules.h; a tick that changes nothing writes no widget.
#include "Application/core/Custom.h"
#include "Teskapp/core/StatusRules.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;

namespace tesk {

class TBaseLogic;
class TBindingEngine;
class TCtlDriverPanel;
class TVariableList;
struct TSwitchPress;

using TActionLookup = std::function<QAction*(const std::string&)>;

// A status or system-state label: painted from its style, clicks reported.
class TStatusLabel : public QLabel {
    Q_OBJECT
public:
    TStatusLabel(const TLabelStyle& style, QWidget* parent);
    // The line gives it its width: a longer text takes a smaller font rather than widen the line.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // Every writer goes through here (the port search writes its progress into one): the text is
    // written whole, in the style's size or smaller when that is too wide for the line.
    void SetText(const QString& text);
signals:
    void clicked();
    void doubleClicked();

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Measured when the text, the width or the font changes, never while painting.
    void FitFont();
    double FSize = 0;
};

// A warning button that paints its plain (navigation) or warning glyph.
class TWarningGlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    TWarningGlyphButton(TWarningButton kind, QWidget* parent);
    int Glyph() const { return FGlyph; }
    void SetGlyph(int glyph);
    QSize sizeHint() const override { return {41, 41}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TWarningButton FKind;
    int FGlyph = 0;
};

// What the panel reads beside variables, from the manager and the logic.
struct TPanelContext {
    bool OffLine = false;
    bool DeviceCompatible = false;
    bool ControllerCompatible = false;
    bool OBDCompatible = false;
    bool OBDSystemConnected = false;
    bool PageActive = false;
    std::string ActivePageCaption;
};

class TCtlStatusPanel : public QWidget {
    Q_OBJECT
public:
    // Creates the hosted driver switch panel and moves its picture in (through the logic, when
    // there is one).
    TCtlStatusPanel(TBindingEngine& engine, const TVariableList& ui, TActionLookup actions,
                    QWidget* parent = nullptr, TBaseLogic* logic = nullptr);
    ~TCtlStatusPanel() override;

    void SetStatusSource(std::function<TStatusFlags()> source) { FStatusSource = std::move(source); }
    void SetContextSource(std::function<TPanelContext()> source) { FContext = std::move(source); }
    void SetClock(TWarningBlinker::TClock clock) { FBlinker = TWarningBlinker(std::move(clock)); }
    // The controller's switch command (also the "Direct switch" menu item's target).
    void SetSwitchHandler(std::function<void(const TSwitchPress&)> handler);
    std::function<void()> OnOBDTroubleCodesWarningClick;
    std::function<void()> OnDiagnosticCodesWarningClick;

    void PrepareStatusPanel();
    void PrepareDriverPanel();
    void ShowStatusLabel();
    // The labels' texts and hints in the current language; the shown ones chosen again.
    void RetranslateUI();
    void CheckErrorsWarning();
    void HidePanelsStandaloneAtStart();
    // Before the connection menu opens.
    void PopMnConnectionPopup();

    QWidget* MainPanelSwitch() const { return FMainPanelSwitch; }
    TCtlDriverPanel& DriverPanel() const { return *FDriverPanel; }
    const std::optional<TPanelStyler>& PanelSwitchStyler() const;
    void SetPanelSwitchStyler(const TPanelStyler& styler);
    QString StatusLabelCaption() const;
    QString StatusLabelHint() const;
    QString StateLabelCaption() const;
    QString StateLabelHint() const;
    QMenu* PopMnConnection() const { return FPopMnConnection; }
    QMenu* PopMnSwitch() const { return FPopMnSwitch; }
    int WidgetWrites() const { return FWidgetWrites; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateSystemState();
    void UpdateWarnings();
    void RunAction(const char* name);
    void Show(std::array<TStatusLabel*, 16>::const_pointer labels, int count, int chosen);
    TPanelContext Context() const { return FContext ? FContext() : TPanelContext{}; }

    TBindingEngine& FEngine;
    const TVariableList& FUI;
    TActionLookup FActions;
    std::function<TStatusFlags()> FStatusSource;
    std::function<TPanelContext()> FContext;
    std::function<void(const TSwitchPress&)> FSwitchHandler;
    TWarningBlinker FBlinker;
    QWidget* FMainPanelSwitch = nullptr;
    QWidget* FMainPanelSystemState = nullptr;
    QWidget* FMainPanelStateMain = nullptr;
    QWidget* FMainPanelStatus = nullptr;
    std::array<TStatusLabel*, 16> FStatusLabels{};
    std::array<TStatusLabel*, 16> FStateLabels{}; // the first seven are used
    TWarningGlyphButton* FOBDButton = nullptr;
    TWarningGlyphButton* FDiagnosticButton = nullptr;
    TCtlDriverPanel* FDriverPanel = nullptr;
    QMenu* FPopMnConnection = nullptr;
    QMenu* FPopMnSwitch = nullptr;
    // What was shown last, so an unchanged tick writes nothing.
    int FShownStatus = -1;
    // The off-line state as the last status pass saw it; the switch picture's backlight follows it.
    bool FSwitchOffLine = false;
    TStatusLabelText FShownStatusText;
    TStatusFlags FShownFlags;
    unsigned FShownLanguage = 0;
    int FShownState = -1;
    std::string FShownStateText;
    TWarningState FWarnings;
    int32_t FStoredErrors = 0;
    int32_t FOBDTroubleCodes = 0;
    int FWidgetWrites = 0;
};

} // namespace tesk
