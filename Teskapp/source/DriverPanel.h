#pragma once
// The on-screen copy of the driver's switch panel: one painted picture per panel design, its LEDs
// driven by read-only bindings, a press passed to the controller's switch command. Up to two live
// at once (the status panel's and the readings dialog's); each owner moves PnlBSwitch() into its
// own layout.
#include "Application/core/Custom.h"
#include "Teskapp/core/DriverPanelRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QStackedWidget;

namespace tesk {

class TBindingEngine;
class TVariableList;
class TCtlDriverPanel;

// One LED of a design: a named object the bindings reach; the design view paints it.
class TPanelShape : public QObject {
    Q_OBJECT
public:
    TPanelShape(const TShapePlace& place, QObject* parent);
    const TShapePlace& Place() const { return FPlace; }
    TShapeState State;

private:
    TShapePlace FPlace;
};

// One design page: paints the switch picture and the shapes of its design.
class TDesignView : public QWidget {
    Q_OBJECT
public:
    TDesignView(TPanelDesign design, TCtlDriverPanel& panel, QWidget* parent);
    TPanelDesign Design() const { return FDesign; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TPanelDesign FDesign;
    TCtlDriverPanel& FPanel;
};

class TCtlDriverPanel : public QWidget {
    Q_OBJECT
public:
    using TSwitchHandler = std::function<void(const TSwitchPress&)>;
    // ui: the UI-side variables; the engine outlives the panel.
    TCtlDriverPanel(TBindingEngine& engine, const TVariableList& ui, QWidget* parent = nullptr);
    ~TCtlDriverPanel() override;

    // The live panels; never freed, so a deferred call may ask it at any time.
    static TComponentLifetime<TCtlDriverPanel>& Registry();

    // category: the page or dialog whose refresh covers the panel's bindings; empty lets each
    // binding take the page it sits in.
    void PreparePanel(const std::string& category = {});
    QWidget* PnlBSwitch() const { return FPnlBSwitch; }
    void SetSwitchHandler(TSwitchHandler handler) { FSwitchHandler = std::move(handler); }
    void SetOffLine(std::function<bool()> offLine) { FOffLine = std::move(offLine); }
    // The off-line state may have changed: off-line, the RGB switch backlight always shows.
    void OffLineChanged() { RefreshShapes(); }
    // The edition's switch styler: the round designs' panels take its fill, PnlBSwitch its colour.
    const std::optional<TPanelStyler>& PanelSwitchStyler() const { return FStyler; }
    void SetPanelSwitchStyler(const TPanelStyler& styler);

    void PanelSwitchMouseDown(const TSwitchPress& press);
    void ActSelectDriverPanelTypeExecute();
    TPanelDesign Design() const;
    // The shown notebook page ("square" or "round") and the round page's inner page.
    QString CurrentPage() const;
    QString CurrentInnerPage() const;
    const TPanelShape* Shape(const std::string& name) const;
    // Widget writes so far: a refresh that changes nothing writes none.
    int WidgetWrites() const { return FWidgetWrites; }

private:
    void RefreshShapes();
    void PostDesignSelection();

    TBindingEngine& FEngine;
    const TVariableList& FUI;
    QPointer<QWidget> FPnlBSwitch;
    QStackedWidget* FNotebook = nullptr;
    QStackedWidget* FRoundNotebook = nullptr;
    std::map<std::string, TPanelShape*> FShapes;
    std::map<TPanelDesign, TDesignView*> FViews;
    TSwitchHandler FSwitchHandler;
    std::function<bool()> FOffLine;
    std::optional<TPanelStyler> FStyler;
    int FWidgetWrites = 0;
};

} // namespace tesk
