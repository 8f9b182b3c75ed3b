#include "Application/ui/QtFormFactory.h"

#include "Application/ui/QtViewDialog.h"

#include "ui/FormTranslator.h"

#include <QCoreApplication>
#include <QThread>

namespace tesk {

namespace {

bool OnUIThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

QWidget* WidgetOf(IForm& form) {
    if (auto* connection = dynamic_cast<TQtConnectionDialog*>(&form)) return connection->Dialog();
    return dynamic_cast<QWidget*>(&form);
}

} // namespace

TQtConnectionDialog::TQtConnectionDialog(TBaseLogic& logic, std::function<void(const std::string&)> showLabel,
                                         QWidget* parent)
    : FSource(logic, std::move(showLabel)), FDialog(new TDlgConnection(FSource, parent)) {}

TQtConnectionDialog::~TQtConnectionDialog() { delete FDialog.data(); }

int TQtConnectionDialog::ShowModal() { return FDialog ? FDialog->ShowModal() : TDlgConnection::kCancelResult; }

void TQtConnectionDialog::SetModalResult(int result) {
    if (OnUIThread()) {
        if (FDialog) FDialog->SetModalResult(result);
        return;
    }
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

} // namespace tesk
