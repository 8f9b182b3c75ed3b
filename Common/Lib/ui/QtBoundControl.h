#pragma once
// The binding engine's view of a Qt widget: properties through the meta-object system under the
// names pages use (Caption, Text, ItemIndex, Checked, Hint, ...), change events as user-only
// signals, and every programmatic write under a signal blocker so it never comes back as a user
// change. One adapter per widget, a child of it, so it goes with the widget and the engine drops
// the widget's bindings then.
#include "Binding/BoundControl.h"

#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QProperty>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tesk {

class TQtBoundControl : public QObject, public IBoundControl {
    Q_OBJECT
public:
    // The widget's adapter, made on first use.
    static TQtBoundControl* For(QObject* object);
    // Marks the main window: its name is the category of the controls on it outside the pages.
    static void MarkAsMainForm(QObject* object);
    // The Qt property a name or path stands for on this object; empty when none.
    static QByteArray QtPropertyName(const QObject& object, const std::string& path);
    // The user-only signal behind an event name ("OnChange", "OnClick", ...); -1 when none.
    static int SignalIndex(const QObject& object, const std::string& event);

    ~TQtBoundControl() override;
    QObject* Object() const { return FObject; }

    std::string Name() const override;
    bool HasName() const override;
    std::string ClassName() const override;
    IBoundControl* Parent() const override;
    TControlKind Kind() const override;
    bool IsNotebookPage() const override;
    bool IsMainForm() const override;
    int32_t Tag() const override;
    std::optional<TPropertyInfo> FindProperty(const std::string& path) const override;
    TPropertyValue GetProperty(const std::string& path) const override;
    void SetProperty(const std::string& path, const TPropertyValue& value) override;
    bool HoldsValue(const std::string& path, const TPropertyValue& value) const override;
    int32_t FindItem(const std::string& text) const override;
    std::string ControlText() const override;
    TEventInfo FindEvent(const std::string& name) const override;
    void HookEvent(const std::string& name, const void* key, TControlEventHandler handler) override;
    void UnhookEvent(const std::string& name, const void* key) override;

private slots:
    void OnSignal();

private:
    explicit TQtBoundControl(QObject* object);
    // A bound property as resolved once: the Qt property, its kind, and whether a read of it
    // follows the parents (a widget's visible and enabled) rather than what was written.
    struct TResolved {
        std::string Path;
        QMetaProperty Property;
        TPropertyKind Kind = TPropertyKind::pkOther;
        bool Inherited = false;
    };
    const TResolved& Resolve(const std::string& path) const;
    QMetaProperty MetaProperty(const std::string& path) const { return Resolve(path).Property; }
    TPropertyValue Read(const TResolved& resolved) const;

    QPointer<QObject> FObject;
    // Whether the object has a name, kept by a notifier on the name (told of every rename, also
    // one made with the object's signals blocked): every update asks, and a read of the name
    // costs a copy and the property system's bookkeeping.
    bool FNamed = false;
    QPropertyNotifier FNameNotifier;
    // The properties looked up so far, by the name the binding gave: a binding resolves its
    // property once, not on every update. A widget has few bound properties.
    // Kept in a deque: a reference handed out stays valid as more are added.
    mutable std::deque<TResolved> FProperties;
    std::map<int, std::map<const void*, TControlEventHandler>> FHandlers; // by signal index
    std::map<int, QMetaObject::Connection> FConnections;
};

} // namespace tesk
