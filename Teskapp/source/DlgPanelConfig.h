#pragma once
// "Driver's panel configuration": the settings of the driver's switch panel and the gas level
// indication with live readings and LED tests. A view dialog of the logic: its Read, Standard and
// Write act on the panel section through its core (Teskapp/core/PanelConfig.h), which alone the
// polling thread's queued write reaches. Controls show and edit variables through bindings.
#include "Application/core/BaseView.h"
#include "Application/core/FormFactory.h"
#include "Teskapp/core/PanelConfig.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace tesk {

class TBindingEngine;
class TBaseLogic;
class TCustom;

// A LED of a panel drawing: a circle in its brush and pen colours (0x00BBGGRR), which bindings set.
class TLedShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int brushColor READ BrushColor WRITE SetBrushColor)
    Q_PROPERTY(int penColor READ PenColor WRITE SetPenColor)
public:
    TLedShape(const QString& name, uint32_t color, int diameter, QWidget* parent);
    int BrushColor() const { return FBrush; }
    void SetBrushColor(int color);
    int PenColor() const { return FPen; }
    void SetPenColor(int color);
signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    int FBrush;
    int FPen;
};

class TDlgPanelConfig : public QDialog, public IForm, public IBaseView {
    Q_OBJECT
public:
    static constexpr const char* kCategory = "DlgPanelConfig";
    // custom: the edition's catalogues of sensors and panels (may be null: empty combos).
    TDlgPanelConfig(TBaseLogic& logic, TModuleTesk& tesk, TCommon& common, TConfig* config, TCustom* custom,
                    QWidget* parent = nullptr);
    ~TDlgPanelConfig() override;

    TPanelConfig& Core() { return FCore; }
    TResizeHelper* ResizeHelperDlg() const { return FResizeHelperDlg; }
    // A control of the dialog by object name.
    template <class T = QWidget>
    T* Control(const char* name) const {
        return findChild<T*>(QString::fromLatin1(name));
    }
    // The shown page of a notebook ("NtBPanelConf", "NtBBuzzerConf", "NtBQvxLedStateThresholds").
    QString PageOf(const char* notebook) const;
    bool RgbOptionsShown() const;

    // ---- IForm
    int ShowModal() override;
    void SetModalResult(int result) override;

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override;
    void UpdateControlSize() override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool pageActive) override;
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton button, bool perform) override { return FCore.SettingsAction(button, perform); }
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override { FCore.UpdateUI(pageActive); }
    void UIStateChange(const TUIStateChange& change) override;
    // The queued write runs on the polling thread: the core only, no widget.
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }

    // ---- What the opener and the user do
    // Shows the dialog as the logic's active view; the link state applies after the device state
    // is shown.
    void FormShow();
    // A click on a "..." label: the colour picker on its variable.
    void EditColor(const std::string& label);
    // The link button (userClick: the user pressed it).
    void LinkClick(bool userClick);
    // With automatic writing the opener hides Read and Write: Standard and Close are centred.
    void CenterButtons();
    // Asked before every closing (Close, Escape, the window's own close); false keeps it open.
    std::function<bool()> CloseQuery;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Scales the controls with the dialog from the size it is shown at.
    TResizeHelper* FResizeHelperDlg = nullptr;
    void Build();
    // The first row of the QVX and QVY pages: the LED state colour and its "Turn off" box.
    void AddLedStateColorRow(QWidget* page, QGridLayout* grid, const char* prefix);
    QPushButton* NewAutoButton(QWidget* box, const char* prefix);
    QWidget* BuildQvxPage();
    QWidget* BuildQvyPage();
    QWidget* BuildRgbPage();
    QWidget* BuildModelPage(const char* name);
    QWidget* BuildUnknownPage();
    QWidget* BuildBrightness();
    QWidget* BuildBuzzer();
    QWidget* BuildOptions();
    void AddThresholds(QWidget* parent, QGridLayout* grid, const char* prefix, int from, int row);
    TLedShape* AddLed(QWidget* parent, const QString& name, uint32_t lit, uint32_t unlit, int diameter);
    void Bind();
    void BindStandard(const char* variable, const char* control, int kind);
    void BindCustom(const char* variable, QObject* control, std::function<void()> onVariable,
                    std::function<void()> onControl = {}, const char* event = nullptr);
    void FillCombos();
    void ShowPanelType();
    void ShowStateColor();
    void ShowRgbShapes();
    void ShowColorEditing();
    void ShowTestButton(const char* button, const char* flag);
    void ShowModeFrames();
    void ResetCombo(QComboBox* combo, const char* variable);
    void RefillTexts();
    QList<QObject*> RgbShapes() const;

    TBaseLogic& FLogic;
    TBindingEngine& FEngine;
    TCommon& FCommon;
    TCustom* FCustom;
    TPanelConfig FCore;
    bool FConfGasLevelSensorsUpdating = false;
    bool FConfDriverPanelTypeUpdating = false;
    bool FUpdateAllLedStateShapePens = false;
    bool FShownOnce = false;
    // Controls with a text of their own ("text" or "title" property), untranslated.
    std::vector<std::pair<QObject*, const char*>> FTexts;
    // Last: withdrawn, waiting for a running write, before the core it writes goes.
    TPendingWriteTarget FWriteTarget{[this] { FCore.WriteSettings(); }};
};

} // namespace tesk
