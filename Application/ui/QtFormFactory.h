#pragma once
// The forms the logic creates, made of widgets: the "Device connection" dialog over the logic's
// port search. The logic may close the dialog from the search thread, so a result set there is
// handed to the UI thread, and a released form goes only once its modal loop has returned.
#include "Application/core/FormFactory.h"
#include "Application/core/PortSearchSource.h"
#include "ui/DlgConnection.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QWidget;

namespace tesk {

class TBaseLogic;

class TQtConnectionDialog : public QObject, public IConnectionDialog {
    Q_OBJECT
public:
    // showLabel: the main window's search label; parent: the window the dialog stands over.
    TQtConnectionDialog(TBaseLogic& logic, std::function<void(const std::string&)> showLabel, QWidget* parent);
    ~TQtConnectionDialog() override;

    int ShowModal() override;
    // Any thread.
    void SetModalResult(int result) override;
    void SetOnShowStatusLabels(std::function<void()> handler) override;
    TDlgConnection* Dialog() const { return FDialog; }

private:
    TLogicPortSearchSource FSource;
    QPointer<TDlgConnection> FDialog;
};

// A widget handed to the logic as a control (the embedding operations take them).
class TQtControl : public IControl {
public:
    explicit TQtControl(QWidget* widget) : FWidget(widget) {}
    QWidget* Widget() const { return FWidget; }

private:
    QPointer<QWidget> FWidget;
};

class TQtFormFactory : public IFormFactory {
public:
    // window: the owner of the forms; showSearchLabel: where the search writes its progress.
    TQtFormFactory(TBaseLogic& logic, QWidget* window, std::function<void(const std::string&)> showSearchLabel = {});

    // Forms of the layers above (view dialogs): a creator by class name, given the owner window.
    void RegisterForm(const std::string& formClass, std::function<IForm*(QWidget* owner)> creator) {
        FCreators[formClass] = std::move(creator);
    }

    IForm* NewForm(const std::string& formClass) override;
    void Translate(IForm& form) override;
    void UnTranslate(IForm& form) override;
    void Release(IForm& form) override;
    // The form is the control's top-level widget; a control that is a window has none.
    void TranslateParentForm(IControl& control) override;
    // Into the destination's layout, which places it; without one it keeps its geometry.
    void ChangeControlParent(IControl& destination, IControl& source) override;
    // The commands the view dialogs' settings buttons carry.
    void SetActionLookup(std::function<QAction*(const std::string&)> lookup) { FActions = std::move(lookup); }

private:
    TBaseLogic& FLogic;
    QPointer<QWidget> FWindow;
    std::function<void(const std::string&)> FShowSearchLabel;
    std::map<std::string, std::function<IForm*(QWidget*)>> FCreators;
    std::function<QAction*(const std::string&)> FActions;
};

// Moves an embedded form's panel into its owner's control through the logic, translating the
// panel's form first when translateForm is set. A panel made without a logic, or before the logic
// has its form factory, moves the same way directly.
void EmbedFormPanel(TBaseLogic* logic, QWidget* destination, QWidget* source, bool translateForm);

} // namespace tesk
