// Variables bound to real widgets both ways: a pass writes the widgets without any signal coming
// back, and the user's edits land in the variables.
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Model/Variables.h"
#include "QTestMain.h"
#include "ui/QtBoundControl.h"
#include "ui/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace QtBoundControl_qtest {

using namespace tesk;

namespace {
// Hands back the bound-control wrapper for a widget as a reference, so the tests can pass it
// straight to Bind or call its methods inline.
TQtBoundControl& Ctl(QObject* o) { return *TQtBoundControl::For(o); }
} // namespace

class QtBoundControlTest : public QObject {
    Q_OBJECT
    TBindingEngine* engine = nullptr;
    // Owns every variable a test makes through Var; cleanup clears it after each test slot.
    std::vector<std::unique_ptr<TVariable>> vars;
    // Counts the variables' change callbacks, so a test can tell whether a binding pass wrote back
    // into the variables it reads.
    int changes = 0;

    // Makes a variable of type V, keeps ownership in vars and returns a reference to it. The
    // reference stays valid while vars grows, because only the unique_ptr moves and the variable
    // does not.
    template <class V, class... A>
    V& Var(A&&... args) {
        auto v = std::make_unique<V>(std::forward<A>(args)...);
        // Each change counts once and marks that variable's bindings for the next pass. The
        // handler reaches the engine through this, so a variable belongs to the engine of the test
        // that made it.
        v->SetOnChange([this](TVariable& x, TVariableReasonChange) {
            ++changes;
            engine->MarkBindingsForUpdate(x);
        });
        V& ref = *v;
        vars.push_back(std::move(v));
        return ref;
    }

private slots:
    // Runs before each test slot, so no binding or change count carries over from one test to the
    // next.
    void init() {
        engine = new TBindingEngine;
        changes = 0;
    }
    // The engine is deleted before the variables it bound are dropped.
    void cleanup() {
        delete engine;
        vars.clear();
    }

    void widgetsFollowTheirVariablesAndTheUser() {
        // The page's object name, "PageBasic", is what a binding's Category reports for the
        // controls on that page.
        QStackedWidget pages;
        auto* page = new QWidget;
        page->setObjectName("PageBasic");
        pages.addWidget(page);
        auto* layout = new QVBoxLayout(page);
        auto* combo = new QComboBox;
        combo->setObjectName("cbCylinders");
        combo->addItems({"2", "4", "6", "8"});
        auto* check = new QCheckBox("Enabled");
        check->setObjectName("chkEnabled");
        auto* spin = new QSpinBox;
        spin->setObjectName("seDelay");
        spin->setRange(0, 1000);
        auto* edit = new QLineEdit;
        edit->setObjectName("edName");
        auto* label = new QLabel;
        label->setObjectName("lblUnit");
        auto* radio = new TRadioGroup;
        radio->setObjectName("rgFuel");
        radio->setItems({"LPG", "CNG"});
        for (QWidget* w : std::initializer_list<QWidget*>{combo, check, spin, edit, label, radio}) layout->addWidget(w);

        auto& cylinders = Var<TByteVariable>("AppBasic:Cylinders", "");
        auto& enabled = Var<TBoolByteVariable>("AppBasic:Enabled");
        auto& delay = Var<TWordVariable>("AppBasic:Delay", "ms");
        auto& name = Var<TStringVariable>("AppInfo:Name", "", 16);
        auto& fuel = Var<TByteVariable>("AppBasic:Fuel", "");

        // SetArray maps item indexes to values, so index i stands for 2, 4, 6 or 8. A value of 6
        // therefore shows as index 2, and picking index 3 sets 8.
        QCOMPARE(engine->Bind(cylinders, Ctl(combo), "ItemIndex", {boReadWrite, boIntArray}, "OnChange")
                     .SetArray(std::vector<int32_t>{2, 4, 6, 8}, 4)
                     .Category(),
                 std::string("PageBasic"));
        engine->Bind(enabled, Ctl(check), "Checked", {boReadWrite, boBoolValue}, "OnClick");
        engine->Bind(delay, Ctl(spin), "Value", {boReadWrite, boIntValue}, "OnChange");
        engine->Bind(delay, Ctl(label), "Caption", {boReadOnly, boVarUnit});
        engine->Bind(name, Ctl(edit), "Text", {boReadWrite, boStringValue}, "OnChange");
        engine->Bind(fuel, Ctl(radio), "ItemIndex", {boReadWrite, boIntValue}, "OnClick");

        // These writes go through the user path and only mark bindings; the widgets do not change
        // until ProcessBindingEvents runs.
        UserSetIntValue(cylinders, 6);
        UserSetEnabled(enabled, true);
        UserSetIntValue(delay, 250);
        UserSetStringValue(name, "Workshop");
        UserSetIntValue(fuel, 1);
        // Signals a programmatic write would fire, were it not blocked.
        QSignalSpy comboSignals(combo, &QComboBox::currentIndexChanged);
        QSignalSpy spinSignals(spin, &QSpinBox::valueChanged);
        QSignalSpy editSignals(edit, &QLineEdit::textChanged);
        QSignalSpy checkSignals(check, &QCheckBox::toggled);
        // If the pass neither raises the change count nor fires any spied signal, the widgets were
        // written with their signals kept from coming back into the variables.
        const int before = changes;
        engine->ProcessBindingEvents("");
        QCOMPARE(combo->currentIndex(), 2);
        QVERIFY(check->isChecked());
        QCOMPARE(spin->value(), 250);
        // A read-only binding with boVarUnit shows the variable's unit in brackets: "ms" becomes
        // "[ms]".
        QCOMPARE(label->text(), QString("[ms]"));
        QCOMPARE(edit->text(), QString("Workshop"));
        QCOMPARE(radio->itemIndex(), 1);
        QCOMPARE(changes, before);
        QCOMPARE(comboSignals.count() + spinSignals.count() + editSignals.count() + checkSignals.count(), 0);

        // The user's side.
        combo->setCurrentIndex(3);
        // setCurrentIndex does not emit activated, so the test emits it by hand to stand for a
        // user's pick. activated is the signal the combo's OnChange maps to.
        emit combo->activated(3);
        QCOMPARE(cylinders.IntValue(), 8);
        // The box was checked by the pass, so the click clears it.
        check->click();
        QVERIFY(!enabled.Enabled());
        spin->setValue(400);
        QCOMPARE(delay.IntValue(), 400);
        // The text is selected first, so the typed keys replace "Workshop" rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, "Garage");
        QCOMPARE(name.StringValue(), std::string("Garage"));
        // Clicking the first button of the group stands for the user choosing item 0.
        radio->findChildren<QAbstractButton*>().at(0)->click();
        QCOMPARE(fuel.IntValue(), 0);
        engine->ProcessBindingEvents("");
        QCOMPARE(label->text(), QString("[ms]"));

        // A screenshot is saved only when TESK_SCREENSHOT_DIR is set and can be created.
        page->resize(260, 260);
        const QString dir = qEnvironmentVariable("TESK_SCREENSHOT_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir)) QVERIFY(pages.grab().save(dir + "/bound-widgets.png"));
    }

    void aWidgetWithoutANameIsAnErrorAndAGoneWidgetIsForgotten() {
        auto& v = Var<TByteVariable>("AppBasic:V", "");
        auto* unnamed = new QSpinBox;
        // The spin box has no object name, so the forced pass counts one binding error.
        engine->Bind(v, Ctl(unnamed), "Value", {boReadOnly, boIntValue});
        engine->ForceBindingEvents("");
        QCOMPARE(engine->BindingErrorsCount(), 1);
        // Deleting the widget drops its binding, so the next forced pass adds no error.
        delete unnamed;
        QCOMPARE(engine->BindingCount(), size_t(0));
        engine->ForceBindingEvents("");
        QCOMPARE(engine->BindingErrorsCount(), 1);

        // The name is known without reading it on each update, and a rename shows at once, also
        // one made while the widget's signals are blocked.
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        engine->Bind(v, Ctl(spin), "Value", {boReadOnly, boIntValue});
        // The rename happens under a signal blocker, so the binding must pick up the new name
        // without objectNameChanged reaching it.
        for (const char* name : {"seNamed", "", "seRenamed"}) {
            {
                const QSignalBlocker blocker(spin);
                spin->setObjectName(name);
            }
            const int errors = engine->BindingErrorsCount();
            // Bumping the value gives each pass something to write. The empty name adds exactly
            // one error, and on that round the spin box's value is not checked.
            ProgramWrite(v, [](TVariable& x) { x.SetIntValue(x.IntValue() + 1); });
            engine->ProcessBindingEvents("");
            QCOMPARE(engine->BindingErrorsCount(), errors + (*name ? 0 : 1));
            if (*name) QCOMPARE(spin->value(), v.IntValue());
        }
        delete spin;
    }

    // A widget on a page not shown reads as hidden (and on a disabled one as disabled) whatever
    // its own state: the update writes what it shows all the same, and the group shows with its
    // page as its variable says. A label's unchanged text is spared its write.
    void updatesWriteShownAndEnabledStatesThatTheReadHides() {
        auto& flag = Var<TByteVariable>("AppBasic:Flag", "");
        auto& on = Var<TByteVariable>("AppBasic:On", "");
        QWidget page;
        page.setObjectName("PageBasic");
        auto* group = new QWidget(&page);
        group->setObjectName("GrBGroup");
        auto* label = new QLabel("1.0", &page);
        label->setObjectName("LblValue");
        engine->Bind(flag, Ctl(group), "Visible", {boReadOnly, boBoolValue});
        engine->Bind(on, Ctl(group), "Enabled", {boReadOnly, boBoolValue});
        engine->Bind(flag, Ctl(label), "Caption", {boReadOnly, boFormatted});
        // The page is disabled and never shown during these first passes, so reading the group's
        // state would report it hidden and disabled whatever was written.
        page.setEnabled(false);
        ProgramWrite(flag, [](TVariable& v) { v.SetIntValue(1); });
        ProgramWrite(on, [](TVariable& v) { v.SetIntValue(1); });
        engine->ProcessBindingEvents("");
        ProgramWrite(flag, [](TVariable& v) { v.SetIntValue(0); });
        ProgramWrite(on, [](TVariable& v) { v.SetIntValue(0); });
        // This pass writes 0 while the read already looks like 0. Showing the page afterwards
        // proves the 0 was really written.
        engine->ProcessBindingEvents("");
        page.setEnabled(true);
        page.show();
        QVERIFY(!group->isVisible());
        QVERIFY(!group->isEnabled());
        ProgramWrite(flag, [](TVariable& v) { v.SetIntValue(1); });
        ProgramWrite(on, [](TVariable& v) { v.SetIntValue(1); });
        engine->ProcessBindingEvents("");
        QVERIFY(group->isVisible());
        QVERIFY(group->isEnabled());
        // The formatted value 1 shows as "1", replacing the label's starting text "1.0".
        QCOMPARE(label->text(), QString("1"));
        QVERIFY(Ctl(label).HoldsValue("Caption", std::string("1")));
        QVERIFY(!Ctl(label).HoldsValue("Caption", std::string("2")));
        QVERIFY(!Ctl(group).HoldsValue("Visible", int32_t{1}));
        // A core text breaks lines with "\r\n" and the label shows "\n": written once, it is held.
        Ctl(label).SetProperty("Caption", std::string("a\r\nb"));
        QVERIFY(Ctl(label).HoldsValue("Caption", std::string("a\r\nb")));
        QVERIFY(!Ctl(label).HoldsValue("Caption", std::string("a\r\nc")));
        // Texts outside ASCII, and texts that share a start, compare as the label shows them.
        label->setText(QString::fromUtf8("25 \u00B0C"));
        // Only the exact shown text counts as held. A shared start such as "25 " or an extra
        // trailing space is not enough.
        const struct {
            const char* text;
            bool held;
        } texts[] = {{"25 \u00B0C", true}, {"25 \u00B0F", false}, {"25 ", false}, {"25 \u00B0C ", false}, {"", false}};
        for (const auto& t : texts) QCOMPARE(Ctl(label).HoldsValue("Caption", std::string(t.text)), t.held);
        label->clear();
        // A cleared label holds the empty string.
        QVERIFY(Ctl(label).HoldsValue("Caption", std::string()));
        // Each property of a control is resolved on its own.
        label->setToolTip("tip");
        QVERIFY(Ctl(label).HoldsValue("Hint", std::string("tip")));
        QVERIFY(!Ctl(label).HoldsValue("Hint", std::string("a\r\nb")));
    }

    void aliasesReachQtProperties() {
        QLabel label;
        QComboBox combo;
        QCheckBox check;
        // Control property names are looked up per widget, and an unknown name yields an empty
        // QByteArray.
        QCOMPARE(TQtBoundControl::QtPropertyName(label, "Caption"), QByteArray("text"));
        QCOMPARE(TQtBoundControl::QtPropertyName(label, "Hint"), QByteArray("toolTip"));
        QCOMPARE(TQtBoundControl::QtPropertyName(combo, "ItemIndex"), QByteArray("currentIndex"));
        QCOMPARE(TQtBoundControl::QtPropertyName(check, "Down"), QByteArray("checked"));
        QCOMPARE(TQtBoundControl::QtPropertyName(label, "Visible"), QByteArray("visible"));
        QCOMPARE(TQtBoundControl::QtPropertyName(label, "Nothing"), QByteArray());
        // The combo maps no signal to OnSelect, so the index is negative.
        QVERIFY(TQtBoundControl::SignalIndex(combo, "OnSelect") < 0);
    }

    // The events pages bind, by control: an up-down's click is its value change; a control
    // without the event has none, so a read-write binding on it is refused.
    void eventsMapToTheSignalsThatStandForThem() {
        QSpinBox spin;
        QCheckBox check;
        QComboBox combo;
        QLineEdit edit;
        QStackedWidget book;
        TRadioGroup radio;
        const struct {
            QObject* control;
            const char* event;
            const char* signal; // empty: none
        } cases[] = {
            {&spin, "OnClick", "valueChanged"}, {&spin, "OnChange", "valueChanged"}, {&check, "OnClick", "clicked"},
            {&combo, "OnChange", "activated"},  {&edit, "OnChange", "textEdited"},   {&radio, "OnClick", "itemClicked"},
            {&radio, "OnChange", "itemClicked"}, {&edit, "OnClick", ""},             {&book, "OnClick", ""},
        };
        // Each event is resolved to a signal index and then to its method name. A negative index
        // stands for "no signal" and is compared against the empty expected name.
        for (const auto& c : cases) {
            const int index = TQtBoundControl::SignalIndex(*c.control, c.event);
            const QByteArray signal = index < 0 ? QByteArray() : c.control->metaObject()->method(index).name();
            QCOMPARE(signal, QByteArray(c.signal));
        }
        // Both of the spin box's events map to valueChanged, but they keep different kinds:
        // OnClick is an up-down click and OnChange a plain notification.
        QCOMPARE(Ctl(&spin).FindEvent("OnClick").Kind, TEventKind::ekUDClick);
        QCOMPARE(Ctl(&spin).FindEvent("OnChange").Kind, TEventKind::ekNotify);
    }
};

TESK_QTEST_MAIN(QtBoundControlTest)
} // namespace QtBoundControl_qtest
#include "QtBoundControl_qtest.moc"
