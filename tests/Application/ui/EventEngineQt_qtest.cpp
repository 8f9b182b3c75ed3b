// Engine forms on real widgets: pages built later get the engine's bindings and handlers by
// control name and class, and a click on either page's button runs the engine's handler for
// that page.
#include "Application/ui/EventEngineQt.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Model/Variables.h"
#include "QTestMain.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace EventEngineQt_qtest {

using namespace tesk;

namespace {

class TEngineSample : public TBaseEvents {
    Q_OBJECT
public:
    TEngineSample(TEventEngine& events, TVariable& fuel) : FEvents(events) {
        setObjectName(QStringLiteral("EngineConfiguration"));
        auto* cmb = new QComboBox(this);
        cmb->setObjectName(QStringLiteral("CmbFuel"));
        auto* btn = new QPushButton(this);
        btn->setObjectName(QStringLiteral("BtnDefaults"));
        // The handler captures the engine's own combo, and PageControl finds the combo of the same
        // name on the page the click came from. A click on the auto-setup page therefore resets
        // that page's combo to 0 while the basic page's combo keeps 2. After the click the test
        // expects TargetPage() to be null again, so the page is seen only while the TEventScope
        // lives.
        DeclareEvent(btn, "OnClick", [this, cmb](IEventComponent& sender) {
            TEventScope scope(FEvents, *this, &sender);
            // Records the serving page's name, or an empty string when no target page is set, so
            // the test can tell which page each click reached.
            served.push_back(TargetPage() ? TargetPage()->Name() : std::string());
            if (auto* pageCombo = PageControl<QComboBox>(cmb)) pageCombo->setCurrentIndex(0);
        });
        // The handler is declared before FormCreate and the binding is made after it; the pages
        // wired later in the test get both.
        FormCreate(events);
        // A read-write binding of fuel to the combo's ItemIndex as an integer, written back on the
        // control's OnChange event.
        events.Bind(fuel, *Own(cmb), "ItemIndex", TBindOptions{boReadWrite, boIntValue}, "OnChange");
    }
    // Names of the pages whose click ran the handler, in click order.
    std::vector<std::string> served;

private:
    TEventEngine& FEvents;
};

// Builds a free page with the same child names as the engine form. With listInsteadOfCombo it puts
// a QListWidget under the name CmbFuel, which gives the class-mismatch case. A combo gets three
// items, so index 2 exists.
QWidget* Page(const char* name, bool listInsteadOfCombo = false) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    QWidget* cmb = listInsteadOfCombo ? static_cast<QWidget*>(new QListWidget(page)) : new QComboBox(page);
    cmb->setObjectName(QStringLiteral("CmbFuel"));
    if (auto* combo = qobject_cast<QComboBox*>(cmb)) combo->addItems({"LPG", "CNG", "Petrol"});
    auto* btn = new QPushButton(QStringLiteral("Defaults"), page);
    btn->setObjectName(QStringLiteral("BtnDefaults"));
    return page;
}

} // namespace

class EventEngineQtTest : public QObject {
    Q_OBJECT
private slots:
    void pagesAreWiredByNameAndClass() {
        TBindingEngine bindings;
        TEventEngine events(bindings);
        TByteVariable fuel("AppBasic:FuelType", "");
        // Each change of fuel marks its bindings, so the later ProcessBindingEvents call pushes
        // the new value to every wired page.
        fuel.SetOnChange([&](TVariable& v, TVariableReasonChange) { bindings.MarkBindingsForUpdate(v); });
        TEngineSample engine(events, fuel);
        // Both pages are built only after the engine form exists and are wired one by one.
        std::unique_ptr<QWidget> basic(Page("PageConfigBasic")), autoSetup(Page("PageAutoSetup"));
        events.WireEvents(*TQtEventForm::For(basic.get()));
        events.WireEvents(*TQtEventForm::For(autoSetup.get()));

        // Value 2 selects the third item, "Petrol", in each page combo.
        UserSetIntValue(fuel, 2);
        bindings.ProcessBindingEvents("");
        auto* cmb1 = basic->findChild<QComboBox*>("CmbFuel");
        auto* cmb2 = autoSetup->findChild<QComboBox*>("CmbFuel");
        QCOMPARE(cmb1->currentIndex(), 2);
        QCOMPARE(cmb2->currentIndex(), 2);

        // Clicks only the auto-setup page's button: one served entry, and only that page's combo
        // is reset.
        QTest::mouseClick(autoSetup->findChild<QPushButton*>("BtnDefaults"), Qt::LeftButton);
        QCOMPARE(engine.served, std::vector<std::string>{"PageAutoSetup"});
        QCOMPARE(cmb2->currentIndex(), 0);
        QCOMPARE(cmb1->currentIndex(), 2);
        QVERIFY(engine.TargetPage() == nullptr);
        QTest::mouseClick(basic->findChild<QPushButton*>("BtnDefaults"), Qt::LeftButton);
        QCOMPARE(engine.served.back(), std::string("PageConfigBasic"));

        // The strategies page has a QListWidget where the engine form has a QComboBox, so wiring
        // must throw.
        std::unique_ptr<QWidget> wrong(Page("PageConfigStrategies", true));
        try {
            events.WireEvents(*TQtEventForm::For(wrong.get()));
            QFAIL("a control of another class must fail the wiring");
        } catch (const EEventEngineProblem& e) {
            // The message names the control and both classes, the page's first and the engine's
            // second.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Found control CmbFuel: QListWidget, but it differs from CmbFuel: QComboBox"));
        }
    }
};

TESK_QTEST_MAIN(EventEngineQtTest)
} // namespace EventEngineQt_qtest
#include "EventEngineQt_qtest.moc"
