#pragma once
// The basic ("installation") and strategies configuration pages: thin views whose controls carry
// the configuration engine's names, so its bindings and release gates reach them; they add the
// colours and the settings actions over the controller's configuration block.
#include "Application/ui/BasePage.h"
#include "Model/SectionNames.h"

#include <QColor>
#include <vector>

class QComboBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLayoutItem;
class QToolButton;

namespace tesk {

class TEventEngine;
class TLogic;
class TBaseViewWrapper;

class TPageConfigBase : public TBasePage {
    Q_OBJECT
public:
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* helper) override;
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateControlColors() override;
    void SetThreadOptions(bool) override {}
    void UpdateUI(bool pageActive) override;
    using TBasePage::UpdateControlSize;
    // Forwarded to the engine's wrapper of the page.
    void UpdateControlSize(QWidget* control) override;

protected:
    struct TRow {
        const char* caption; // untranslated; empty: the control spans the row
        const char* control;
    };
    TPageConfigBase(const QString& name, TLogic* logic, TEventEngine& events, QWidget* parent);
    QGroupBox* AddGroup(const char* name, const char* caption, const std::vector<TRow>& rows, int column);
    // A group of rows inside parent, placed by the caller.
    QGroupBox* BuildGroup(const char* name, const char* caption, const std::vector<TRow>& rows, QWidget* parent);
    // Places a group built by the page in a column.
    void AddToColumn(QGroupBox* group, int column);
    // How the page's width is shared among its columns.
    void SetColumnStretch(int column, int stretch);
    // The layout item of a column (null before a group went there).
    QLayoutItem* FGridItem(int column) const;
    // Called by the derived page once its controls exist.
    void Wire();
    virtual TSectionNames CopiedSections() const = 0;
    std::vector<std::pair<QGroupBox*, QColor>> FColoured;

private:
    TLogic* FLogic;
    TEventEngine& FEvents;
    TBaseViewWrapper* FWrapper = nullptr;
    QGridLayout* FGrid;
};

class TPageConfigBasic : public TPageConfigBase {
    Q_OBJECT
public:
    TPageConfigBasic(TLogic* logic, TEventEngine& events, QWidget* parent = nullptr);
    ~TPageConfigBasic() override;

    void SetThreadOptions(bool pageActive) override;
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;

protected:
    TSectionNames CopiedSections() const override { return {snAppBasic, snAppStrategies, snAppConfExtd}; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPicture {
        QToolButton* button;
        QComboBox* combo;
        QLabel* label;
        int catalogue; // TTeskCatalogue
    };
    QGroupBox* BuildInstallation(TLogic* logic);
    // Shows or hides the picture of the entry chosen in the combo beside the button.
    void ShowPicture(const TPicture& picture);
    std::vector<TPicture> FPictures;
};

class TPageConfigStrategies : public TPageConfigBase {
    Q_OBJECT
public:
    TPageConfigStrategies(TLogic* logic, TEventEngine& events, QWidget* parent = nullptr);

protected:
    TSectionNames CopiedSections() const override { return {snAppStrategies}; }
};

} // namespace tesk
