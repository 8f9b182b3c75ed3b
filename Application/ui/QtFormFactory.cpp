/*
 * Creates and manages the logic's forms from widgets. NewForm checks the connection dialog's class
 * name first, then registered creators, then the controller's view dialogs, and returns null for
 * anything else. Translation, release and reparenting take an IForm or IControl and reach its
 * widget through WidgetOf. The connection dialog is owned by its adapter, and a result set off the
 * UI thread is queued to it.
 */
#include "Application/ui/QtFormFactory.h"

#include "Application/ui/QtViewDialog.h"

#include "Application/core/BaseLogic.h"

#include "ui/FormTranslator.h"

#include <QCoreApplication>
#include <QLayout>
#include <QThread>

namespace tesk {

namespace {

bool OnUIThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Tries the control wrapper first, then the connection dialog adapter, then a control that is
// itself a widget. It returns null when none fits, and its callers then do nothing.
QWidget* WidgetOf(IControl& control) {
    if (auto* qt = dynamic_cast<TQtControl*>(&control)) return qt->Widget();
    if (auto* connection = dynamic_cast<TQtConnectionDialog*>(&control)) return connection->Dialog();
    return dynamic_cast<QWidget*>(&control);
}

} // namespace

TQtConnectionDialog::TQtConnectionDialog(TBaseLogic& logic, std::function<void(const std::string&)> showLabel,
                                         QWidget* parent)
    : FSource(logic, std::move(showLabel)), FDialog(new TDlgConnection(FSource, parent)) {}

// data() is null when the dialog is already gone, and deleting null does nothing.
TQtConnectionDialog::~TQtConnectionDialog() { delete FDialog.data(); }

int TQtConnectionDialog::ShowModal() { return FDialog ? FDialog->ShowModal() : TDlgConnection::kCancelResult; }

void TQtConnectionDialog::SetModalResult(int result) {
    if (OnUIThread()) {
        if (FDialog) FDialog->SetModalResult(result);
        return;
    }
    // The call is queued to the thread this adapter lives in. The dialog pointer is checked again
    // when the call runs, since the dialog may be gone by then.
    QMetaObject::invokeMethod(
        this, [this, result] { if (FDialog) FDialog->SetModalResult(result); }, Qt::QueuedConnection);
}

void TQtConnectionDialog::SetOnShowStatusLabels(std::function<void()> handler) {
    if (FDialog) FDialog->SetOnShowStatusLabels(std::move(handler));
}

TQtFormFactory::TQtFormFactory(TBaseLogic& logic, QWidget* window, std::function<void(const std::string&)> showSearchLabel)
    : FLogic(logic), FWindow(window), FShowSearchLabel(std::move(showSearchLabel)) {}

IForm* TQtFormFactory::NewForm(const std::string& formClass) {
    if (formClass == "TDlgConnection") return new TQtConnectionDialog(FLogic, FShowSearchLabel, FWindow);
    auto creator = FCreators.find(formClass);
    if (creator != FCreators.end()) return creator->second(FWindow);
    for (const TControllerDialogSpec& spec : ControllerDialogs())
        if (formClass == spec.FormClass) return new TQtViewDialog(spec, FActions, FWindow);
    return nullptr;
}

void TQtFormFactory::Translate(IForm& form) {
    if (QWidget* widget = WidgetOf(form)) TFormTranslator::Instance().Translate(widget);
}

void TQtFormFactory::UnTranslate(IForm& form) {
    if (QWidget* widget = WidgetOf(form)) TFormTranslator::Instance().UnTranslate(widget);
}

void TQtFormFactory::Release(IForm& form) {
    auto* object = dynamic_cast<QObject*>(&form);
    if (!object) return;
    // deleteLater called on the UI thread waits for the modal loop the form may still run.
    QMetaObject::invokeMethod(object, [object] { object->deleteLater(); }, Qt::QueuedConnection);
}

void TQtFormFactory::TranslateParentForm(IControl& control) {
    QWidget* widget = WidgetOf(control);
    if (widget && !widget->isWindow()) TFormTranslator::Instance().Translate(widget->window());
}

namespace {

void MoveIntoControl(QWidget* to, QWidget* moved) {
    if (!to || !moved || to == moved) return;
    // A widget given a new parent is hidden until shown again; one hidden on purpose stays hidden.
    const bool hidden = moved->testAttribute(Qt::WA_WState_ExplicitShowHide) && moved->testAttribute(Qt::WA_WState_Hidden);
    moved->setParent(to);
    // The destination's layout places it; without one it keeps its own geometry.
    if (QLayout* layout = to->layout()) layout->addWidget(moved);
    moved->setVisible(!hidden);
    // Raised above its new siblings, so a widget that keeps its own geometry is not covered by
    // them.
    moved->raise();
}

} // namespace

void TQtFormFactory::ChangeControlParent(IControl& destination, IControl& source) {
    MoveIntoControl(WidgetOf(destination), WidgetOf(source));
}

void EmbedFormPanel(TBaseLogic* logic, QWidget* destination, QWidget* source, bool translateForm) {
    if (!logic || !logic->FormFactory()) {
        MoveIntoControl(destination, source);
        return;
    }
    // The wrappers hold only guarded pointers, and they go at the end of this call.
    TQtControl to(destination), moved(source);
    // With translateForm set, the logic's ChangeViewFormToShow does the move. Otherwise only
    // ChangeControlParent runs, with no translation.
    if (translateForm)
        logic->ChangeViewFormToShow(to, moved);
    else
        logic->ChangeControlParent(to, moved);
}

} // namespace tesk
