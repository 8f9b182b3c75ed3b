/*
 * Adapts a Qt object to the binding engine's IBoundControl interface. A page's property name is
 * resolved to a Qt meta-property through the alias table, then the name as given, then its
 * camel-cased form, and each result is cached in FProperties so later reads and writes skip the
 * lookup. An event name becomes a signal index; HookEvent connects each distinct signal once to
 * OnSignal, which calls every handler stored under that index by the caller's key. The adapter is
 * a child of its object and For finds it again, so every caller on one widget shares its cache and
 * handler maps.
 */
#include "ui/QtBoundControl.h"

#include "ui/RadioGroup.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaMethod>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QWidget>

#include <utility>
#include <vector>

namespace tesk {

namespace {

// A dynamic property, so any QObject can carry it; MarkAsMainForm sets it and IsMainForm reads it.
constexpr const char* kMainFormProperty = "teskMainForm";

// The pages' property names and the Qt properties they stand for, tried in order.
const std::map<std::string, std::vector<const char*>>& Aliases() {
    // The first candidate the object really has wins. For example, "Caption" on a QGroupBox, which
    // has no "text", falls through to "title".
    static const std::map<std::string, std::vector<const char*>> table = {
        {"Caption", {"text", "title", "windowTitle"}},
        {"Text", {"text", "currentText", "plainText"}},
        {"ItemIndex", {"currentIndex", "currentRow", "itemIndex"}},
        {"Checked", {"checked"}},
        {"Down", {"checked"}},
        {"Position", {"value", "sliderPosition"}},
        {"Value", {"value"}},
        {"Hint", {"toolTip"}},
        {"Visible", {"visible"}},
        {"Enabled", {"enabled"}},
        {"Color", {"color"}},
        {"Brush.Color", {"brushColor"}},
        {"Pen.Color", {"penColor"}},
        {"Font.Color", {"fontColor"}},
    };
    return table;
}

// "Brush.Color" -> "brushColor", "Caption" -> "caption".
QByteArray CamelCase(const std::string& path) {
    // Each dot is dropped and raises the next character, then only the first character is lowered.
    // For example, "Brush.Color" builds "BrushColor", then "brushColor". An empty path gives an
    // empty name, which no property matches.
    QByteArray result;
    bool upper = false;
    for (char c : path) {
        if (c == '.') {
            upper = true;
            continue;
        }
        result += upper ? char(toupper(c)) : c;
        upper = false;
    }
    if (!result.isEmpty()) result[0] = char(tolower(result[0]));
    return result;
}

// An invalid property (a name that resolved to nothing) is neither an enum nor a known type, so it
// lands in pkOther.
TPropertyKind KindOf(const QMetaProperty& p) {
    if (p.isEnumType()) return TPropertyKind::pkEnumeration;
    switch (p.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return TPropertyKind::pkInteger;
    case QMetaType::Double:
    case QMetaType::Float: return TPropertyKind::pkFloat;
    // A bool counts as an enumeration, so it is read as the integer 0 or 1, and SetProperty turns
    // an integer back into a bool for it.
    case QMetaType::Bool: return TPropertyKind::pkEnumeration;
    case QMetaType::QString: return TPropertyKind::pkString;
    default: return TPropertyKind::pkOther;
    }
}

// The signal that stands for a page's event on this control, user-only where Qt has one; null
// when the control has none. An up-down's click is its value change; a radio group's change is a
// click on one of its buttons.
const char* UserSignal(const QObject& o, const std::string& event) {
    // Checks run in order, and a QCheckBox is caught as a button. textEdited and activated are
    // emitted by Qt for user actions only. The other signals also fire on programmatic writes,
    // which SetProperty silences with its blocker.
    const bool change = event == "OnChange";
    if (!change && event != "OnClick") return nullptr;
    if (qobject_cast<const QComboBox*>(&o)) return "activated";
    if (qobject_cast<const QAbstractButton*>(&o)) return "clicked";
    if (qobject_cast<const QAbstractSpinBox*>(&o)) return "valueChanged";
    if (qobject_cast<const QListWidget*>(&o)) return "currentRowChanged";
    if (qobject_cast<const TRadioGroup*>(&o)) return "itemClicked";
    if (change && qobject_cast<const QLineEdit*>(&o)) return "textEdited";
    if (change && qobject_cast<const QAbstractSlider*>(&o)) return "valueChanged";
    // OnClick on any other object still tries "clicked". OnChange gives null, so SignalIndex falls
    // back to the camel-cased name, "change".
    return change ? nullptr : "clicked";
}

// An up-down's click is an up-down event: an integer binding takes the position as it is.
bool IsUpDownClick(const QObject& o, const std::string& event) {
    // FindEvent uses this to report a spin box's OnClick as an up-down event instead of a plain
    // notify.
    return event == "OnClick" && qobject_cast<const QAbstractSpinBox*>(&o);
}

QString UiText(const std::string& text) {
    // Core texts break lines with "\r\n"; Qt shows "\n".
    return QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

// The object is the parent, so Qt deletes the adapter with it. Members initialise in declaration
// order, so FObject is set before the notifier can run. The notifier keeps FNamed current on every
// rename until the adapter, which owns it, goes.
TQtBoundControl::TQtBoundControl(QObject* object)
    : QObject(object), FObject(object), FNamed(!object->objectName().isEmpty()),
      FNameNotifier(object->bindableObjectName().addNotifier([this] { FNamed = FObject && !FObject->objectName().isEmpty(); })) {}

TQtBoundControl::~TQtBoundControl() { NotifyDestroyed(); }

TQtBoundControl* TQtBoundControl::For(QObject* object) {
    if (!object) return nullptr;
    // Only direct children are searched, so an adapter belonging to a child widget is never
    // returned for its parent. Otherwise a new adapter is created, owned by the object and not by
    // the caller.
    if (auto* existing = object->findChild<TQtBoundControl*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new TQtBoundControl(object);
}

void TQtBoundControl::MarkAsMainForm(QObject* object) { object->setProperty(kMainFormProperty, true); }

// Tries, in order, the alias list, then the path as given, then its camel-cased form. For example,
// "Brush.Style" tries "Brush.Style", then "brushStyle".
QByteArray TQtBoundControl::QtPropertyName(const QObject& object, const std::string& path) {
    const QMetaObject* meta = object.metaObject();
    auto alias = Aliases().find(path);
    if (alias != Aliases().end())
        for (const char* candidate : alias->second)
            if (meta->indexOfProperty(candidate) >= 0) return candidate;
    for (const QByteArray& candidate : {QByteArray::fromStdString(path), CamelCase(path)})
        if (meta->indexOfProperty(candidate.constData()) >= 0) return candidate;
    return {};
}

// An event with no built-in signal falls back to its name without "On", camel-cased: "OnSelect"
// looks for a signal "select". The first matching signal in the full method list wins, and its
// index is the same numbering that senderSignalIndex reports in OnSignal.
int TQtBoundControl::SignalIndex(const QObject& object, const std::string& event) {
    QByteArray name = UserSignal(object, event);
    // rfind at position 0 is a prefix test; the size check leaves at least one character after
    // "On".
    if (name.isEmpty() && event.size() > 2 && event.rfind("On", 0) == 0) name = CamelCase(event.substr(2));
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == name) return i;
    }
    return -1;
}

// The search is linear through the few cached entries. A name that matches no Qt property is
// cached too, with an invalid property and pkOther, so the failed lookup runs only once.
const TQtBoundControl::TResolved& TQtBoundControl::Resolve(const std::string& path) const {
    for (const TResolved& known : FProperties)
        if (known.Path == path) return known;
    TResolved resolved{path, {}, TPropertyKind::pkOther, false};
    // An object gone resolves to nothing, and is not remembered as such.
    if (!FObject) {
        // A shared empty entry, so the returned reference outlives the call.
        static const TResolved none;
        return none;
    }
    const QByteArray name = QtPropertyName(*FObject, path);
    const QMetaObject* meta = FObject->metaObject();
    if (!name.isEmpty()) resolved.Property = meta->property(meta->indexOfProperty(name.constData()));
    resolved.Kind = KindOf(resolved.Property);
    // Only a widget's visible and enabled are marked. HoldsValue then never trusts a read of them.
    resolved.Inherited = FObject->isWidgetType() && (name == "visible" || name == "enabled");
    // The deque's emplace_back leaves references to earlier entries valid, so callers may keep
    // what Resolve returned.
    return FProperties.emplace_back(std::move(resolved));
}

std::string TQtBoundControl::Name() const { return FObject ? FObject->objectName().toStdString() : std::string(); }

bool TQtBoundControl::HasName() const { return FNamed && FObject; }

std::string TQtBoundControl::ClassName() const { return FObject ? FObject->metaObject()->className() : ""; }

// A widget goes by parentWidget and any other object by its QObject parent. This may create the
// parent's adapter; at the top, For(null) gives null.
IBoundControl* TQtBoundControl::Parent() const {
    if (!FObject) return nullptr;
    auto* widget = qobject_cast<QWidget*>(FObject.data());
    return For(widget ? widget->parentWidget() : FObject->parent());
}

TControlKind TQtBoundControl::Kind() const {
    if (qobject_cast<QComboBox*>(FObject)) return TControlKind::ckComboBox;
    if (qobject_cast<QListWidget*>(FObject)) return TControlKind::ckListBox;
    if (qobject_cast<QCheckBox*>(FObject)) return TControlKind::ckCheckBox;
    return TControlKind::ckOther;
}

// A QStackedWidget parent marks a page, which also covers the pages of a QTabWidget, since it
// keeps its pages in one.
bool TQtBoundControl::IsNotebookPage() const {
    auto* widget = qobject_cast<QWidget*>(FObject.data());
    return widget && qobject_cast<QStackedWidget*>(widget->parentWidget());
}

bool TQtBoundControl::IsMainForm() const { return FObject && FObject->property(kMainFormProperty).toBool(); }

// No "tag" property reads as 0, and so does a value toInt cannot convert.
int32_t TQtBoundControl::Tag() const {
    const QVariant tag = FObject ? FObject->property("tag") : QVariant();
    return tag.isValid() ? tag.toInt() : 0;
}

std::optional<TPropertyInfo> TQtBoundControl::FindProperty(const std::string& path) const {
    const QMetaProperty p = MetaProperty(path);
    if (!p.isValid()) return std::nullopt;
    TPropertyInfo info{KindOf(p), p.typeName()};
    // An object property that holds no object has no value to bind.
    const QVariant value = p.read(FObject);
    // A property holding a null QObject pointer counts as empty, just like an invalid read.
    info.Empty = !value.isValid() ||
                 ((value.metaType().flags() & QMetaType::PointerToQObject) && value.value<QObject*>() == nullptr);
    return info;
}

TPropertyValue TQtBoundControl::GetProperty(const std::string& path) const { return Read(Resolve(path)); }

// pkInteger, pkEnumeration and pkOther all come back as int32_t through toLongLong, so a bool
// reads as 0 or 1.
TPropertyValue TQtBoundControl::Read(const TResolved& resolved) const {
    const QVariant v = resolved.Property.read(FObject);
    switch (resolved.Kind) {
    case TPropertyKind::pkFloat: return v.toDouble();
    case TPropertyKind::pkString: return v.toString().toStdString();
    default: return static_cast<int32_t>(v.toLongLong());
    }
}

// An integer written to a bool property becomes true for any non-zero value, so 2 gives true.
// Strings get Qt line breaks through UiText. The blocker silences all of the object's signals for
// the write, so no hooked handler sees it.
void TQtBoundControl::SetProperty(const std::string& path, const TPropertyValue& value) {
    const QMetaProperty p = MetaProperty(path);
    QVariant v;
    if (auto* i = std::get_if<int32_t>(&value))
        v = p.metaType().id() == QMetaType::Bool ? QVariant(*i != 0) : QVariant(*i);
    else if (auto* d = std::get_if<double>(&value))
        v = *d;
    else
        v = UiText(std::get<std::string>(value));
    const QSignalBlocker blocker(FObject);
    p.write(FObject, v);
}

bool TQtBoundControl::HoldsValue(const std::string& path, const TPropertyValue& value) const {
    const TResolved& resolved = Resolve(path);
    // A widget reads as hidden or disabled when a parent is: the read is not what was written.
    if (resolved.Inherited) return false;
    // A text is compared as written: with Qt's line breaks, and with no conversion of the read.
    if (const auto* text = std::get_if<std::string>(&value); text && resolved.Kind == TPropertyKind::pkString) {
        const QString shown = resolved.Property.read(FObject).toString();
        // Without a line break the text is compared as UTF-8, with no copy made of it.
        if (text->find('\r') == std::string::npos) return QAnyStringView::equal(shown, QUtf8StringView(*text));
        return shown == UiText(*text);
    }
    // The variant comparison is false whenever the alternatives differ. For example, a string
    // compared against an integer property, or a double against an int, always differs.
    return Read(resolved) == value;
}

// Both searches are exact and case-sensitive. The list returns the first matching row; no match,
// or any other kind of control, gives -1.
int32_t TQtBoundControl::FindItem(const std::string& text) const {
    const QString wanted = QString::fromStdString(text);
    if (auto* combo = qobject_cast<QComboBox*>(FObject)) return combo->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (auto* list = qobject_cast<QListWidget*>(FObject))
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == wanted) return i;
    return -1;
}

std::string TQtBoundControl::ControlText() const {
    if (auto* combo = qobject_cast<QComboBox*>(FObject)) return combo->currentText().toStdString();
    if (auto* list = qobject_cast<QListWidget*>(FObject))
        return list->currentItem() ? list->currentItem()->text().toStdString() : std::string();
    return {};
}

// An object that is gone, or has no signal for the name, gives an empty TEventInfo.
TEventInfo TQtBoundControl::FindEvent(const std::string& name) const {
    if (!FObject || SignalIndex(*FObject, name) < 0) return {};
    if (IsUpDownClick(*FObject, name)) return TEventInfo{TEventKind::ekUDClick, "TUDClickEvent"};
    return TEventInfo{TEventKind::ekNotify, "TNotifyEvent"};
}

void TQtBoundControl::HookEvent(const std::string& name, const void* key, TControlEventHandler handler) {
    const int index = SignalIndex(*FObject, name);
    if (index < 0) return;
    // A second hook with the same key on the same signal replaces the first handler.
    FHandlers[index][key] = std::move(handler);
    // One connection per signal, however many handlers it has. OnSignal takes no arguments, so it
    // fits any signal signature.
    if (!FConnections.count(index)) {
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("OnSignal()"));
        FConnections[index] = connect(FObject, FObject->metaObject()->method(index), this, slot);
    }
}

void TQtBoundControl::UnhookEvent(const std::string& name, const void* key) {
    // With the object gone the index is -1, which no entry uses, so the call returns at once.
    const int index = FObject ? SignalIndex(*FObject, name) : -1;
    auto handlers = FHandlers.find(index);
    if (handlers == FHandlers.end()) return;
    handlers->second.erase(key);
    // Only when the last handler goes is the signal disconnected and its entries dropped. A later
    // HookEvent then connects afresh.
    if (handlers->second.empty()) {
        disconnect(FConnections[index]);
        FConnections.erase(index);
        FHandlers.erase(handlers);
    }
}

void TQtBoundControl::OnSignal() {
    // senderSignalIndex uses the same method-index numbering that SignalIndex stored under.
    auto handlers = FHandlers.find(senderSignalIndex());
    if (handlers == FHandlers.end()) return;
    // A handler may unbind (and so unhook) while it runs.
    const auto copy = handlers->second;
    // Every handler gets btNext, whichever way an up-down was turned.
    for (const auto& [key, handler] : copy) handler(TUDBtnType::btNext);
}

} // namespace tesk
