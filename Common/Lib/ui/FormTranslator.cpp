#include "ui/FormTranslator.h"

#include "Services/Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace tesk {

TFormTranslator& TFormTranslator::Instance() {
    static TFormTranslator translator;
    return translator;
}

bool TFormTranslator::IsRegistered(const QWidget* form) const {
    for (const TForm& f : FForms)
        if (f.form == form) return true;
    return false;
}

void TFormTranslator::Translate(QWidget* form) {
    if (!form || IsRegistered(form)) return;
    TForm entry{form, {}};
    Collect(form, entry.texts);
    Apply(entry);
    FForms.push_back(std::move(entry));
    connect(form, &QObject::destroyed, this, [this, form] { UnTranslate(form); });
}

void TFormTranslator::UnTranslate(QWidget* form) {
    std::erase_if(FForms, [form](const TForm& f) { return f.form == form || !f.form; });
}

void TFormTranslator::Retranslate() {
    std::erase_if(FForms, [](const TForm& f) { return !f.form; });
    for (TForm& f : FForms) Apply(f);
}

void TFormTranslator::Collect(QWidget* form, std::vector<TText>& texts) {
    auto add = [&texts](QObject* o, TSlot slot, const QString& value, int index = 0) {
        if (!value.trimmed().isEmpty()) texts.push_back({o, slot, index, value.toStdString(), value});
    };
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* w : widgets) {
        if (w->isWindow()) add(w, TSlot::WindowTitle, w->windowTitle());
        add(w, TSlot::ToolTip, w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) add(w, TSlot::Text, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) add(w, TSlot::Text, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w)) add(w, TSlot::Title, group->title());
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) add(w, TSlot::ComboItem, combo->itemText(i), i);
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i) add(w, TSlot::TabText, tabs->tabText(i), i);
        // A tab bar of its own (a tab widget's bar is translated through the tab widget).
        if (auto* bar = qobject_cast<QTabBar*>(w); bar && !qobject_cast<QTabWidget*>(bar->parentWidget()))
            for (int i = 0; i < bar->count(); ++i) add(w, TSlot::BarTabText, bar->tabText(i), i);
    }
    for (QAction* a : form->findChildren<QAction*>()) {
        add(a, TSlot::ActionText, a->text());
        add(a, TSlot::ActionToolTip, a->toolTip() == a->text() ? QString() : a->toolTip());
    }
}

QString TFormTranslator::Read(const TText& t) {
    QObject* o = t.object;
    switch (t.slot) {
    case TSlot::Text:
        if (auto* label = qobject_cast<QLabel*>(o)) return label->text();
        return static_cast<QAbstractButton*>(o)->text();
    case TSlot::ToolTip: return static_cast<QWidget*>(o)->toolTip();
    case TSlot::WindowTitle: return static_cast<QWidget*>(o)->windowTitle();
    case TSlot::Title: return static_cast<QGroupBox*>(o)->title();
    case TSlot::ComboItem: {
        auto* combo = static_cast<QComboBox*>(o);
        return t.index < combo->count() ? combo->itemText(t.index) : QString();
    }
    case TSlot::TabText: {
        auto* tabs = static_cast<QTabWidget*>(o);
        return t.index < tabs->count() ? tabs->tabText(t.index) : QString();
    }
    case TSlot::BarTabText: {
        auto* bar = static_cast<QTabBar*>(o);
        return t.index < bar->count() ? bar->tabText(t.index) : QString();
    }
    case TSlot::ActionText: return static_cast<QAction*>(o)->text();
    case TSlot::ActionToolTip: return static_cast<QAction*>(o)->toolTip();
    }
    return {};
}

void TFormTranslator::Write(TText& t, const QString& value) {
    QObject* o = t.object;
    switch (t.slot) {
    case TSlot::Text:
        if (auto* label = qobject_cast<QLabel*>(o))
            label->setText(value);
        else
            static_cast<QAbstractButton*>(o)->setText(value);
        break;
    case TSlot::ToolTip: static_cast<QWidget*>(o)->setToolTip(value); break;
    case TSlot::WindowTitle: static_cast<QWidget*>(o)->setWindowTitle(value); break;
    case TSlot::Title: static_cast<QGroupBox*>(o)->setTitle(value); break;
    case TSlot::ComboItem: static_cast<QComboBox*>(o)->setItemText(t.index, value); break;
    case TSlot::TabText: static_cast<QTabWidget*>(o)->setTabText(t.index, value); break;
    case TSlot::BarTabText: static_cast<QTabBar*>(o)->setTabText(t.index, value); break;
    case TSlot::ActionText: static_cast<QAction*>(o)->setText(value); break;
    case TSlot::ActionToolTip: static_cast<QAction*>(o)->setToolTip(value); break;
    }
    t.shown = value;
}

void TFormTranslator::Apply(TForm& form) {
    // A text that differs from what was put there was set by the program: it opts out.
    std::erase_if(form.texts, [](const TText& t) { return !t.object || Read(t) != t.shown; });
    for (TText& t : form.texts)
        Write(t, QString::fromStdString(tesk::Translate(t.original)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

} // namespace tesk
