#pragma once
// The OBD status overlay that the OBD pages and the auto-clear dialog float over their contents:
// a gradient panel titled by the connection state, with its message, an error picture and a
// busy indicator. The look comes whole from the OBD UI state; the overlay only shows it.
#include <QFrame>

#include <optional>
#include <string>

#include "OBD/OBDUIState.h"

class QLabel;

namespace tesk {

class TBindingEngine;
class TBusyIndicator;
class TRoundIndicator;

class TOBDStatusOverlay : public QFrame {
    Q_OBJECT
public:
    // Hidden until a look says otherwise; keeps itself centred over parent, or, put in a layout
    // (inLayout), takes a place of its own there while shown.
    explicit TOBDStatusOverlay(QWidget* parent, bool inLayout = false);

    void ApplyLook(const TOBDStatusPanelLook& look);
    // Follows the connection status of ui through the binding engine.
    void Bind(TBindingEngine& engine, TUIStateOBD& ui, const std::string& category);

    QString Title() const { return FTitle; }
    QLabel* Message() const { return FMessage; }
    TRoundIndicator* Picture() const { return FPicture; }
    TBusyIndicator* Progress() const { return FProgress; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    // The look last applied: every readings copy redraws the status, mostly unchanged.
    std::optional<TOBDStatusPanelLook> FLook;
    bool FInLayout;
    QString FTitle;
    QColor FFillA, FFillB;
    QLabel* FMessage;
    TRoundIndicator* FPicture;
    TBusyIndicator* FProgress;
};

// The OBD module of the logic's setup, or null (no logic, or built without it).
class TLogic;
class TModuleOBD;
TModuleOBD* OBDModuleOf(TLogic* logic);

} // namespace tesk
