#pragma once
// The event engine on Qt widgets: a page or engine form is a QWidget whose named child objects
// are its components (name = objectName, class = metaObject()->className()); handlers hang on
// the components' user-only signals through the binding adapter.
#include "Application/core/EventEngine.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

namespace tesk {

class TQtEventComponent;

// A form (page or engine form) as the engine sees it; one per widget, a child of it.
class TQtEventForm : public QObject, public IEventForm {
    Q_OBJECT
public:
    static TQtEventForm* For(QWidget* form);
    std::string Name() const override;
    std::string ClassName() const override;
    // Every named descendant object (widgets and actions) except the binding adapters, in
    // creation order.
    std::vector<IEventComponent*> Fields() override;
    IEventComponent* FindComponent(const std::string& name) override;
    IEventComponent* Component(QObject* object);
    QWidget* Widget() const { return FForm; }

private:
    explicit TQtEventForm(QWidget* form);
    QPointer<QWidget> FForm;
    std::map<QObject*, std::unique_ptr<TQtEventComponent>> FComponents;
};

class TQtEventComponent : public IEventComponent {
public:
    TQtEventComponent(TQtEventForm* owner, QObject* object) : FOwner(owner), FObject(object) {}
    std::string Name() const override;
    std::string ClassName() const override;
    bool IsControl() const override;
    IEventForm* OwnerForm() const override { return FOwner; }
    IBoundControl* BoundControl() override;
    void AssignEvent(const std::string& event, const void* key, TEngineHandler handler) override;
    QObject* Object() const { return FObject; }
    // The Qt object behind a sender.
    static QObject* ObjectOf(const IEventComponent& component);

private:
    TQtEventForm* FOwner;
    QPointer<QObject> FObject;
};

// The base of every engine form: an invisible widget that holds, as named children, the
// controls whose bindings and handlers the event engine hands on to pages.
class TBaseEvents : public QWidget, public TEngineFormBase {
    Q_OBJECT
public:
    explicit TBaseEvents(QWidget* parent = nullptr);
    std::string Name() const override;
    std::string ClassName() const override;
    std::vector<IEventComponent*> Fields() override;
    IEventComponent* FindComponent(const std::string& name) override;

    // The engine form's own component for a child control.
    IEventComponent* Own(QObject* control);
    // The page's counterpart of one of this form's controls, when the page served shows one.
    template <class T>
    T* PageControl(QObject* own) const {
        IEventComponent* c = Counterpart(Component(own));
        return c ? qobject_cast<T*>(TQtEventComponent::ObjectOf(*c)) : nullptr;
    }

protected:
    // Registers with the engine; descendants call it first from their creation, then declare.
    void FormCreate(TEventEngine& engine) { TEngineFormBase::FormCreate(engine); }
    void DeclareEvent(QObject* component, std::string event, TEngineHandler handler);

private:
    IEventComponent* Component(QObject* own) const;
};

} // namespace tesk
