#pragma once
// The feature buttons column: one lit button per on/off option, opening the page that sets it.
// Decisions come from Teskapp/core/FeatureButtons.h.
#include "Teskapp/core/FeatureButtons.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QVBoxLayout;
class QLabel;

namespace tesk {

class TBindingEngine;
class TVariable;
class TVariableList;

// The clickable inner panel of a button.
class TFeatureButton : public QFrame {
    Q_OBJECT
public:
    explicit TFeatureButton(QWidget* parent);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    uint32_t PaintedColor() const { return FColor; }
    void SetPaintedColor(uint32_t color);
    // The font the caption is drawn in: bold and small, smaller still until it fits the button.
    QFont CaptionFont() const;
    // The room the caption is drawn in.
    QRect CaptionRect() const { return rect().adjusted(1, 1, -1, -1); }
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FCaption;
    uint32_t FColor = 0;
    bool FPressed = false;
};

// The control an option is bound to: its colours and checked state, painted into the button.
class TFeatureButtonInfo : public QObject {
    Q_OBJECT
public:
    TFeatureButtonInfo(QWidget* panel, TVariable& variable, TFeatureButton* button);
    QWidget* Panel() const { return FPanel; }
    TFeatureButton* Button() const { return FButton; }
    TVariable& Variable() const { return FVariable; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    bool Enabled() const;
    void SetEnabled(bool value);
    TFeatureColors Colors() const { return FColors; }
    void SetColors(const TFeatureColors& colors);
    // The button's hint as its binding last set it.
    TFeatureHintMemo& ShownHint() { return FShownHint; }

private:
    void Repaint();
    TFeatureHintMemo FShownHint;
    QWidget* FPanel;
    TFeatureButton* FButton;
    TFeatureColors FColors;
    bool FChecked = false;
    TVariable& FVariable;
};

class TCtlFeaturesPanel : public QWidget {
    Q_OBJECT
public:
    using TClick = std::function<void(QWidget* sender)>;
    using TActionLookup = std::function<QAction*(const std::string&)>;
    struct TClickContext {
        bool OffLine = false;
        bool InjectorsTestActive = false;
        bool UpdateInProgress = false;
    };
    TCtlFeaturesPanel(TBindingEngine& engine, const TVariableList& ui, TActionLookup actions,
                      QWidget* parent = nullptr);
    ~TCtlFeaturesPanel() override;

    // Asked before some buttons open their target (variable, allowed in/out).
    std::function<void(TVariable&, bool&)> OnCheckFeatureClick;
    void SetClickContext(std::function<TClickContext()> context) { FContext = std::move(context); }
    void SetBeep(std::function<void()> beep) { FBeep = std::move(beep); }

    // Throws std::invalid_argument when the lists differ in length.
    void PrepareFeaturesPanel(const std::vector<TVariable*>& variables, const std::vector<TClick>& events);
    void PrepareStandardFeaturesPanel();
    void UpdateFeaturePanelColors();
    void ShowFeatureButton(const TVariable& variable, bool visible);
    void UpdateFeaturesPanel();
    void UpdateFeaturesPanelStrings();
    bool CheckFeaturesClickAllow();
    bool CheckFeatureButtonClick(QWidget* sender);

    QWidget* MainPnlFeatures() const { return FMain; }
    const std::vector<std::unique_ptr<TFeatureButtonInfo>>& Buttons() const { return FButtons; }

private:
    TBindingEngine& FEngine;
    const TVariableList& FUI;
    TActionLookup FActions;
    std::function<TClickContext()> FContext;
    std::function<void()> FBeep;
    QWidget* FMain = nullptr;
    QWidget* FFlow = nullptr;
    QVBoxLayout* FFlowLayout = nullptr;
    std::vector<std::unique_ptr<TFeatureButtonInfo>> FButtons;
};

} // namespace tesk
