#pragma once
// The base of every page of the main notebook and of the panels that pages embed: a frame panel
// with the contents panel inside, on which a page places its controls. It hosts the page's core
// settings actions and forwards the view operations the logic, the UI tick and the pending-write
// queue call; the page's own operations are the IBaseView ones it overrides.
#include "Application/core/BaseView.h"
#include "Application/core/PageSettings.h"

#include <QFrame>
#include <QWidget>

namespace tesk {

class TLogic;

// What only widgets can do for a view: fit one control (or all, for none) to its new size.
class IBaseViewWidgets {
public:
    virtual ~IBaseViewWidgets() = default;
    virtual void UpdateControlSize(QWidget* control) = 0;
};

class TBasePage : public QWidget, public IBasePage, public IBaseViewWidgets {
    Q_OBJECT
public:
    // The frame's size at 96 pixels per inch, and the form's.
    static constexpr int kFrameWidth = 796;
    static constexpr int kFrameHeight = 407;
    static constexpr int kFormWidth = 870;
    static constexpr int kFormHeight = 481;

    // name: the page form's name ("PageMap"), which navigation asks for. autoCreatePage: the page
    // registers with the logic in AfterCreation; panels embedded in other pages pass false.
    explicit TBasePage(const QString& name, bool autoCreatePage = true, QWidget* parent = nullptr);

    // Once the derived page has built its controls: an auto-created page names its contents
    // panel after itself ("PageMap_PnlPage", distinct in the notebook) and registers with the
    // logic, which moves the contents where the main window says.
    void AfterCreation(TLogic* logic);

    bool AutoCreatePage() const { return FAutoCreatePage; }
    QFrame* PnlBasePage() const { return FPnlBasePage; }
    // The page's contents: every derived page places its controls here.
    QFrame* PnlPage() const { return FPnlPage; }
    // Its Write action runs on the polling thread until this base's members go: it works on the
    // device modules and never on the derived page, whose members go first.
    TPageSettings& Settings() { return FSettings; }
    const TPageSettings& Settings() const { return FSettings; }

    // ---- IBasePage
    std::string PageName() const override { return objectName().toStdString(); }
    bool IsActive() const override { return FIsActive; }
    void SetIsActive(bool value) override { FIsActive = value; }
    void Repaint() override { update(); }

    // ---- IBaseView: the settings actions are the core object's; a page may override them.
    bool SettingsAction(TSettingsButton action, bool perform) override;
    // The queued write: the core object's Write only, never a widget, on the polling thread.
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }
    // Throws ESettingsWriteFailed when the write fails, so the queue does not take it for done.
    void WriteSettings() { FSettings.WriteSettings(); }
    void UpdateControlSize() override { UpdateControlSize(nullptr); }

    // ---- IBaseViewWidgets (nothing to do unless a page has controls that need it)
    void UpdateControlSize(QWidget*) override {}

private:
    bool FAutoCreatePage;
    bool FIsActive = false;
    QFrame* FPnlBasePage;
    QFrame* FPnlPage;
    TPageSettings FSettings;
    // Last: withdrawn, waiting for a running write, before the settings it writes go. The derived
    // page's members are gone before this, so the write reaches nothing of theirs.
    TPendingWriteTarget FWriteTarget{[this] { FSettings.WriteSettings(); }};
};

} // namespace tesk
