/*
 * Adapts Qt widgets to the event engine's form and component interfaces. Each form widget gets at
 * most one TQtEventForm child, which For finds again. That adapter wraps descendant objects into
 * components on first request and keeps them in a map keyed by object pointer, dropping an entry
 * when its object is destroyed. Fields and FindComponent walk all descendants and skip unnamed
 * objects, binding adapters and form adapters. Assigning an event goes through the object's
 * binding adapter, and TBaseEvents forwards its lookups to its own form adapter.
 */
#include "Application/ui/EventEngineQt.h"

#include "ui/QtBoundControl.h"

#include <QAction>

namespace tesk {

namespace {

bool IsComponent(QObject* o) { return !o->objectName().isEmpty() && !qobject_cast<TQtBoundControl*>(o) &&
                                      !qobject_cast<TQtEventForm*>(o); }

} // namespace

TQtEventForm::TQtEventForm(QWidget* form) : QObject(form), FForm(form) {}

TQtEventForm* TQtEventForm::For(QWidget* form) {
    if (!form) return nullptr;
    // Only direct children are searched, so a nested form's adapter is never taken for this form's
    // own. A new adapter is a child of the form and goes with it.
    if (auto* existing = form->findChild<TQtEventForm*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new TQtEventForm(form);
}

std::string TQtEventForm::Name() const { return FForm ? FForm->objectName().toStdString() : std::string(); }
std::string TQtEventForm::ClassName() const { return FForm ? FForm->metaObject()->className() : std::string(); }

IEventComponent* TQtEventForm::Component(QObject* object) {
    if (!object) return nullptr;
    // operator[] inserts an empty slot on first sight, so one object maps to the same component
    // until that object is destroyed.
    auto& slot = FComponents[object];
    if (!slot) {
        slot = std::make_unique<TQtEventComponent>(this, object);
        // A component that goes must not be matched again by a new object at its address.
        connect(object, &QObject::destroyed, this, [this, object] { FComponents.erase(object); });
    }
    return slot.get();
}

std::vector<IEventComponent*> TQtEventForm::Fields() {
    std::vector<IEventComponent*> out;
    if (!FForm) return out;
    for (QObject* o : FForm->findChildren<QObject*>())
        if (IsComponent(o)) out.push_back(Component(o));
    return out;
}

IEventComponent* TQtEventForm::FindComponent(const std::string& name) {
    if (!FForm) return nullptr;
    const QString wanted = QString::fromStdString(name);
    for (QObject* o : FForm->findChildren<QObject*>())
        if (IsComponent(o) && o->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return Component(o);
    return nullptr;
}

std::string TQtEventComponent::Name() const { return FObject ? FObject->objectName().toStdString() : std::string(); }
std::string TQtEventComponent::ClassName() const {
    return FObject ? FObject->metaObject()->className() : std::string();
}
bool TQtEventComponent::IsControl() const { return FObject && FObject->isWidgetType(); }
IBoundControl* TQtEventComponent::BoundControl() { return TQtBoundControl::For(FObject); }

void TQtEventComponent::AssignEvent(const std::string& event, const void* key, TEngineHandler handler) {
    TQtBoundControl* control = TQtBoundControl::For(FObject);
    // An object with no binding adapter, or whose adapter reports ekNone for this event name, is
    // refused with EEventEngineProblem instead of being ignored.
    if (!control || control->FindEvent(event).Kind == TEventKind::ekNone)
        throw EEventEngineProblem("Event engine: " + Name() + " has no event " + event);
    // The hook's button-type argument is dropped, and the engine handler receives this component
    // as the sender.
    control->HookEvent(event, key, [this, handler = std::move(handler)](TUDBtnType) { handler(*this); });
}

QObject* TQtEventComponent::ObjectOf(const IEventComponent& component) {
    auto* qt = dynamic_cast<const TQtEventComponent*>(&component);
    return qt ? qt->Object() : nullptr;
}

TBaseEvents::TBaseEvents(QWidget* parent) : QWidget(parent) { setVisible(false); }

std::string TBaseEvents::Name() const { return objectName().toStdString(); }
std::string TBaseEvents::ClassName() const { return metaObject()->className(); }
std::vector<IEventComponent*> TBaseEvents::Fields() { return TQtEventForm::For(this)->Fields(); }
IEventComponent* TBaseEvents::FindComponent(const std::string& name) {
    return TQtEventForm::For(this)->FindComponent(name);
}
IEventComponent* TBaseEvents::Own(QObject* control) { return TQtEventForm::For(this)->Component(control); }
IEventComponent* TBaseEvents::Component(QObject* own) const {
    // The const_cast is needed because For may create the adapter as a child of this widget on
    // first use.
    return TQtEventForm::For(const_cast<TBaseEvents*>(this))->Component(own);
}

void TBaseEvents::DeclareEvent(QObject* component, std::string event, TEngineHandler handler) {
    TEngineFormBase::DeclareEvent(component->objectName().toStdString(), std::move(event), std::move(handler));
}

} // namespace tesk
