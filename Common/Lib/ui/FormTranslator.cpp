/*
 * Translates the visible texts of registered forms, and of any widget as it is shown. For each
 * object and text slot it remembers the source text and the text it last wrote, so a later
 * language switch translates again from the source rather than from a translation. ApplyTree walks
 * a form's widgets and actions, ApplyWidget and ApplyAction read each kind of text, ApplyText
 * decides whether it has to translate, and Write puts the result back through the matching setter.
 * Retranslate raises the generation so every remembered text is redone. Records are dropped when
 * their object is destroyed.
 */
#include "ui/FormTranslator.h"

#include "Services/Format.h"
#include "Services/StackTrace.h"
#include "Services/Translation.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <stdexcept>

namespace tesk {

namespace {

// The tool tip Qt makes up from an action's text when none was set: not a text of its own.
QString ImplicitActionToolTip(QString text) {
    // A doubled ampersand is a literal one, so it is parked in a placeholder while mnemonic
    // ampersands are removed: "Save && &Close..." gives "Save & Close".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1String("\x01"), QLatin1String("&"));
    text = text.trimmed();
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    // A trailing Unicode ellipsis character is removed too, just as three dots are.
    if (text.endsWith(QChar(0x2026))) text.chop(1);
    return text;
}

// Our own controls that show a caption of their own ("Caption", or "text" on a control that is
// no editor); numbers and values in them translate to themselves.
const char* CaptionProperty(const QWidget* w) {
    // Standard text widgets are excluded, since their texts either go through their own slots or
    // are the user's content.
    if (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return nullptr;
    const QMetaObject* meta = w->metaObject();
    for (const char* name : {"Caption", "text"}) {
        const int i = meta->indexOfProperty(name);
        if (i < 0) continue;
        const QMetaProperty p = meta->property(i);
        // Only a writable string property declared by a class in the tesk namespace counts;
        // "Caption" is tried before "text".
        if (QByteArray(p.enclosingMetaObject()->className()).startsWith("tesk::") && p.isWritable() &&
            p.metaType().id() == QMetaType::QString)
            return name;
    }
    return nullptr;
}

QString Translated(const std::string& source) {
    std::string text = tesk::Translate(source);
    // A caption with a colon of its own ("Computer code:") takes the catalogue's text without one.
    if (text == source && source.size() > 1 && source.back() == ':') {
        const std::string bare = source.substr(0, source.size() - 1);
        if (const std::string t = tesk::Translate(bare); t != bare) text = t + ":";
    }
    // CRLF line ends in the catalogue text become plain newlines.
    return QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

TFormTranslator& TFormTranslator::Instance() {
    static TFormTranslator translator;
    return translator;
}

bool TFormTranslator::IsRegistered(const QWidget* form) const {
    for (const QPointer<QWidget>& f : FForms)
        if (f == form) return true;
    return false;
}

void TFormTranslator::Translate(QWidget* form) {
    if (!form) return;
    // A form is registered once; the QPointer turns null when the form is destroyed.
    if (!IsRegistered(form)) FForms.emplace_back(form);
    ApplyTree(form);
}

void TFormTranslator::UnTranslate(QWidget* form) {
    // Destroyed forms are dropped in the same pass.
    std::erase_if(FForms, [form](const QPointer<QWidget>& f) { return f == form || !f; });
}

void TFormTranslator::Retranslate() {
    ++FGeneration;
    std::erase_if(FForms, [](const QPointer<QWidget>& f) { return !f; });
    // Registered forms come first, then every top-level window. A root that appears twice costs
    // little, because the second pass finds its texts already done in this generation.
    std::vector<QPointer<QWidget>> roots = FForms;
    for (QWidget* w : QApplication::topLevelWidgets()) roots.emplace_back(w);
    for (size_t i = 0; i < roots.size(); ++i) {
        QWidget* root = roots[i];
        if (!root) continue;
        // The index in the message refers to this combined list of roots.
        try {
            ApplyTree(root);
        } catch (const std::exception&) {
            // Which form failed, and why: a half-translated window is otherwise a riddle.
            const TCaughtException cause = DescribeCurrentException();
            throw std::runtime_error(Format(_("Unable to translate component [%d] - %s. Cause: (%s) %s"),
                                            {static_cast<long long>(i), root->metaObject()->className(),
                                             cause.ClassName, cause.Message}));
        }
    }
}

void TFormTranslator::TranslateOnShow() {
    // The filter is installed only once, and only when an application object exists.
    if (FOnShow || !qApp) return;
    FOnShow = true;
    qApp->installEventFilter(this);
}

bool TFormTranslator::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets the Show event go on to the widget.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        ApplyWidget(w);
        // A window's own commands (a menu's, a tool bar's) show with it.
        for (QAction* a : w->actions())
            if (qobject_cast<QWidget*>(a->parent())) ApplyAction(a);
    }
    return false;
}

void TFormTranslator::ApplyTree(QWidget* root) {
    // The root comes first, then its descendants, then every action anywhere under it.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) ApplyWidget(w);
    for (QAction* a : root->findChildren<QAction*>()) ApplyAction(a);
}

void TFormTranslator::ApplyWidget(QWidget* w) {
    // Only windows have a title worth translating.
    if (w->isWindow()) ApplyText(w, TSlot::WindowTitle, 0, w->windowTitle());
    ApplyText(w, TSlot::ToolTip, 0, w->toolTip());
    if (auto* label = qobject_cast<QLabel*>(w)) ApplyText(w, TSlot::Text, 0, label->text());
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) ApplyText(w, TSlot::Text, 0, button->text());
    else if (auto* group = qobject_cast<QGroupBox*>(w)) ApplyText(w, TSlot::Title, 0, group->title());
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A combo sized once for its first texts would cut longer ones: another language's, or
        // the values a binding fills in after it was first shown.
        if (combo->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow) {
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            // Its remembered minimum is the first texts' too: the contents' width is its least.
            QSizePolicy policy = combo->sizePolicy();
            if (policy.horizontalPolicy() == QSizePolicy::Preferred) {
                policy.setHorizontalPolicy(QSizePolicy::Minimum);
                combo->setSizePolicy(policy);
            }
        }
        // Editable combos keep their item texts as they are.
        if (!combo->isEditable())
            for (int i = 0; i < combo->count(); ++i) ApplyText(w, TSlot::ComboItem, i, combo->itemText(i));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            ApplyText(w, TSlot::TabText, i, tabs->tabText(i));
            ApplyText(w, TSlot::TabToolTip, i, tabs->tabToolTip(i));
        }
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        // A tab widget's own bar is translated through the tab widget.
        if (!qobject_cast<QTabWidget*>(bar->parentWidget()))
            for (int i = 0; i < bar->count(); ++i) ApplyText(w, TSlot::BarTabText, i, bar->tabText(i));
    } else if (const char* caption = CaptionProperty(w)) {
        ApplyText(w, TSlot::Caption, 0, w->property(caption).toString());
    }
}

void TFormTranslator::ApplyAction(QAction* a) {
    ApplyText(a, TSlot::ActionText, 0, a->text());
    const QString tip = a->toolTip();
    if (tip != ImplicitActionToolTip(a->text())) ApplyText(a, TSlot::ActionToolTip, 0, tip);
}

void TFormTranslator::ApplyText(QObject* o, TSlot slot, int index, const QString& current) {
    auto found = FTexts.find(o);
    // Empty text with no record stores nothing. With a record, the emptied text is remembered as
    // shown, so the next text the program sets counts as a new source.
    if (current.trimmed().isEmpty() && found == FTexts.end()) return;
    if (found == FTexts.end()) {
        found = FTexts.emplace(o, std::vector<TText>{}).first;
        connect(o, &QObject::destroyed, this, [this](QObject* gone) { Forget(gone); });
    }
    std::vector<TText>& texts = found->second;
    TText* t = nullptr;
    for (TText& candidate : texts)
        if (candidate.slot == slot && candidate.index == index) t = &candidate;
    if (current.trimmed().isEmpty()) {
        // Emptied by the program: nothing to translate until it shows a text again.
        if (t) t->shown = current;
        return;
    }
    // A new record takes the current text as its source. A current text unlike what was last
    // written means the program set a new source. Otherwise only a newer generation forces work:
    // "Datei", written in generation 2, is translated again from "File" after Retranslate raises
    // the generation to 3.
    if (!t) {
        texts.push_back({slot, index, current.toStdString(), current, 0});
        t = &texts.back();
    } else if (current != t->shown) {
        t->source = current.toStdString();
    } else if (t->generation == FGeneration) {
        return;
    }
    const QString value = Translated(t->source);
    // The setter is called only when the text changes, so unchanged texts trigger no update.
    if (value != current) Write(o, slot, index, value);
    t->shown = value;
    t->generation = FGeneration;
}

void TFormTranslator::Write(QObject* o, TSlot slot, int index, const QString& value) {
    switch (slot) {
    case TSlot::Text:
        // The Text slot is recorded only for labels and buttons, so any object that is not a label
        // is a button.
        if (auto* label = qobject_cast<QLabel*>(o))
            label->setText(value);
        else
            static_cast<QAbstractButton*>(o)->setText(value);
        break;
    case TSlot::ToolTip: static_cast<QWidget*>(o)->setToolTip(value); break;
    case TSlot::WindowTitle: static_cast<QWidget*>(o)->setWindowTitle(value); break;
    case TSlot::Title: static_cast<QGroupBox*>(o)->setTitle(value); break;
    case TSlot::ComboItem: {
        // Renaming the current item is no choice of the user's.
        QSignalBlocker quiet(o);
        static_cast<QComboBox*>(o)->setItemText(index, value);
        break;
    }
    case TSlot::TabText: static_cast<QTabWidget*>(o)->setTabText(index, value); break;
    case TSlot::TabToolTip: static_cast<QTabWidget*>(o)->setTabToolTip(index, value); break;
    case TSlot::BarTabText: static_cast<QTabBar*>(o)->setTabText(index, value); break;
    case TSlot::ActionText: static_cast<QAction*>(o)->setText(value); break;
    case TSlot::ActionToolTip: static_cast<QAction*>(o)->setToolTip(value); break;
    case TSlot::Caption: {
        auto* w = static_cast<QWidget*>(o);
        // The property is looked up again at write time, so a widget that no longer qualifies is
        // left alone.
        if (const char* caption = CaptionProperty(w)) w->setProperty(caption, value);
        break;
    }
    }
}

// Called when an object is destroyed; it drops every slot recorded for that object.
void TFormTranslator::Forget(QObject* o) { FTexts.erase(o); }

} // namespace tesk
