/*
 * Tests TEventEngine, which takes bindings and event handlers declared once on an engine form and
 * spreads them to the pages wired later. The order is fixed: FormCreate registers the engine, Bind
 * declares bindings on its controls, then WireEvents gives each page its own binding copies. The
 * same wiring assigns shared handlers to page components whose name and class match exactly. A
 * handler runs inside a BeginEvent/EndEvent bracket, often through TEventScope, which points the
 * engine's TargetPage at the sender's page and clears it afterwards. FakeComponent and FakeForm
 * implement the component and form interfaces over FakeBoundControl, and FakeEngineForm records
 * which page it was aimed at.
 */
#include "Application/core/EventEngine.h"
#include "Binding/BindingEngine.h"
#include "FakeBoundControl.h"
#include "Model/UserWrite.h"
#include "Model/Variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace tesk {
namespace {

using test::FakeBoundControl;
using K = TPropertyKind;

// Declared early because FakeComponent stores a FakeForm pointer; OwnerForm is defined once
// FakeForm is complete.
class FakeForm;

// A component with a bindable control behind it; assigned handlers fire on Raise.
class FakeComponent : public IEventComponent {
public:
    // Every fake offers an integer ItemIndex and the OnChange and OnClick events, with five items
    // to select from.
    FakeComponent(FakeForm* owner, std::string name, std::string cls, FakeBoundControl* parent, bool control = true)
        : owner(owner), bound(name, cls, parent), isControl(control) {
        bound.Prop("ItemIndex", K::pkInteger, 0, "Integer").Event("OnChange").Event("OnClick");
        bound.items = {"a", "b", "c", "d", "e"};
    }
    std::string Name() const override { return bound.name; }
    std::string ClassName() const override { return bound.className; }
    bool IsControl() const override { return isControl; }
    IEventForm* OwnerForm() const override;
    IBoundControl* BoundControl() override { return &bound; }
    // Unknown events throw, as a real component would. Handlers are keyed by the caller's key, so
    // assigning again with the same key replaces the earlier handler.
    void AssignEvent(const std::string& event, const void* key, TEngineHandler handler) override {
        if (!bound.events.count(event)) throw EEventEngineProblem("no event " + event);
        handlers[event][key] = std::move(handler);
    }
    void Raise(const std::string& event) {
        // Iterates a copy, so a handler that assigns events while it runs cannot disturb the loop.
        auto copy = handlers[event];
        for (auto& [key, handler] : copy) handler(*this);
    }

    FakeForm* owner;
    FakeBoundControl bound;
    bool isControl;
    // Handlers indexed first by event name, then by the key passed to AssignEvent.
    std::map<std::string, std::map<const void*, TEngineHandler>> handlers;
};

class FakeForm : public IEventForm {
public:
    // The root is marked as a notebook page, and every added component has it as parent.
    FakeForm(std::string name, std::string cls) : root(std::move(name), std::move(cls)) { root.notebookPage = true; }
    FakeComponent& Add(const std::string& name, const std::string& cls) {
        components.push_back(std::make_unique<FakeComponent>(this, name, cls, &root));
        return *components.back();
    }
    std::string Name() const override { return root.name; }
    std::string ClassName() const override { return root.className; }
    std::vector<IEventComponent*> Fields() override {
        std::vector<IEventComponent*> out;
        for (auto& c : components) out.push_back(c.get());
        return out;
    }
    // Matches names ignoring case, unlike wiring, which needs exact names.
    IEventComponent* FindComponent(const std::string& name) override {
        for (auto& c : components) {
            std::string a = c->Name(), b = name;
            std::transform(a.begin(), a.end(), a.begin(), ::tolower);
            std::transform(b.begin(), b.end(), b.begin(), ::tolower);
            if (a == b) return c.get();
        }
        return nullptr;
    }
    FakeBoundControl root;
    std::vector<std::unique_ptr<FakeComponent>> components;
};

IEventForm* FakeComponent::OwnerForm() const { return owner; }

// An engine form whose handlers record the page they were pointed at.
class FakeEngineForm : public TEngineFormBase {
public:
    explicit FakeEngineForm(std::string name) : form(std::move(name), "TEngineConfiguration") {}
    std::string Name() const override { return form.Name(); }
    std::string ClassName() const override { return form.ClassName(); }
    std::vector<IEventComponent*> Fields() override { return form.Fields(); }
    IEventComponent* FindComponent(const std::string& name) override { return form.FindComponent(name); }
    using TEngineFormBase::DeclareEvent;
    using TEngineFormBase::FormCreate;
    // Records TargetPage at the moment of the call, showing which page a wrapper aimed the engine
    // at.
    void RetranslateUI() override { retranslatedFor.push_back(TargetPage()); }
    // Always throws, so tests can check that TargetPage is cleared after a failing forwarded call.
    void UpdateCyclicValues() override { throw std::runtime_error("cyclic failed"); }

    FakeForm form;
    std::vector<IEventForm*> retranslatedFor;
};

// Returns the thrown exception's message, or (no error) when the call succeeds.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

struct EventEngineFixture : ::testing::Test {
    TBindingEngine bindings;
    TEventEngine events{bindings};
    FakeEngineForm engine{"EngineConfiguration"};
    TByteVariable fuel{"AppBasic:FuelType", ""};
    std::vector<IEventForm*> clickedOn;

    EventEngineFixture() {
        // Marks the variable's bindings on every change, so the next ProcessBindingEvents pushes
        // the value to bound controls.
        fuel.SetOnChange([this](TVariable& v, TVariableReasonChange) { bindings.MarkBindingsForUpdate(v); });
        engine.form.Add("CmbFuel", "QComboBox");
        engine.form.Add("BtnAuto", "QPushButton");
        // The shared handler opens its own bracket, so inside it engine.TargetPage() is the page
        // of whichever button was clicked.
        engine.DeclareEvent("BtnAuto", "OnClick", [this](IEventComponent& sender) {
            TEventScope scope(events, engine, &sender);
            clickedOn.push_back(engine.TargetPage());
        });
    }
    void Declare() {
        // Registration must come first. Binding before it raises Unknown event engine, as the
        // error test shows.
        engine.FormCreate(events);
        events.Bind(fuel, *engine.FindComponent("CmbFuel"), "ItemIndex", TBindOptions{boReadWrite, boIntValue},
                    "OnChange");
    }
};

TEST_F(EventEngineFixture, PagesGetTheirOwnBindingsAndSharedHandlersByNameAndClass) {
    Declare();
    FakeForm basic("PageConfigBasic", "TPageConfigBasic"), autoSetup("PageAutoSetup", "TPageAutoSetup");
    FakeComponent& cmb1 = basic.Add("CmbFuel", "QComboBox");
    FakeComponent& btn1 = basic.Add("BtnAuto", "QPushButton");
    basic.Add("Other", "QLabel");
    FakeComponent& cmb2 = autoSetup.Add("CmbFuel", "QComboBox");
    FakeComponent& btn2 = autoSetup.Add("btnauto", "QPushButton"); // different case: no handler (exact names)
    // Wiring opens no bracket, so no engine stays current afterwards.
    events.WireEvents(basic);
    EXPECT_EQ(events.CurrentEngine(), nullptr);
    events.WireEvents(autoSetup);

    UserSetIntValue(fuel, 3);
    // One processing pass pushes 3 into both pages' combos. Each copy's category is its page name,
    // in wiring order.
    bindings.ProcessBindingEvents("");
    EXPECT_EQ(std::get<int32_t>(cmb1.bound.Value("ItemIndex")), 3);
    EXPECT_EQ(std::get<int32_t>(cmb2.bound.Value("ItemIndex")), 3);
    EXPECT_EQ(bindings.BindingsOf(fuel)[0]->Category(), "PageConfigBasic");
    EXPECT_EQ(bindings.BindingsOf(fuel)[1]->Category(), "PageAutoSetup");

    btn1.Raise("OnClick");
    // The handler is taken only for an exact name, so btnauto got none.
    EXPECT_TRUE(btn2.handlers.empty());
    ASSERT_EQ(clickedOn.size(), 1u);
    EXPECT_EQ(clickedOn[0], &basic);
    // The scope's end clears the target again.
    EXPECT_EQ(engine.TargetPage(), nullptr);

    // A third page takes a copy of the record; both pages' buttons run the same handler.
    FakeForm strategies("PageConfigStrategies", "TPageConfigStrategies");
    FakeComponent& btn3 = strategies.Add("BtnAuto", "QPushButton");
    events.WireEvents(strategies);
    // One record per assigned target: btn1 and btn3. The wrongly cased button has none.
    ASSERT_EQ(events.Events().size(), 2u);
    EXPECT_EQ(events.Events()[0]->AssignedTarget(), &btn1);
    EXPECT_EQ(events.Events()[1]->AssignedTarget(), &btn3);
    btn3.Raise("OnClick");
    btn1.Raise("OnClick");
    EXPECT_EQ(clickedOn, (std::vector<IEventForm*>{&basic, &strategies, &basic}));
}

TEST_F(EventEngineFixture, ProgrammingErrorsRaiseTheirMessages) {
    FakeForm page("PageConfigBasic", "TPageConfigBasic");
    page.Add("CmbFuel", "QListWidget");
    // Binding before the engine was registered.
    EXPECT_EQ(ErrorOf([&] { events.Bind(fuel, *engine.FindComponent("CmbFuel"), "ItemIndex", {}); }),
              "Unknown event engine, please call RegisterEvent() first");
    // Wiring a page before any Bind exists.
    EXPECT_EQ(ErrorOf([&] { events.WireEvents(page); }).substr(0, 60),
              "Programming error - EventEngine.Bind has never been called o");
    Declare();
    EXPECT_EQ(ErrorOf([&] { events.RegisterEvents(engine); }), "Event engine: EngineConfiguration is already registered");
    // Binding targets are reported as controls and handler targets as components, so the two class
    // mismatches read differently.
    EXPECT_EQ(ErrorOf([&] { events.WireEvents(page); }),
              "Found control CmbFuel: QListWidget, but it differs from CmbFuel: QComboBox");
    // A failed wiring leaves no engine current.
    EXPECT_EQ(events.CurrentEngine(), nullptr);

    FakeForm page2("PageAutoSetup", "TPageAutoSetup");
    page2.Add("BtnAuto", "QToolButton");
    EXPECT_EQ(ErrorOf([&] { events.WireEvents(page2); }),
              "Found component BtnAuto: QToolButton, but it differs from BtnAuto: QPushButton");

    FakeForm page3("PageModel", "TPageModel");
    FakeComponent& btn = page3.Add("BtnAuto", "QPushButton");
    FakeComponent& stray = page3.Add("BtnOther", "QPushButton");
    events.WireEvents(page3);
    // The sender is a control, but no handler record was made for BtnOther, so there is nothing to
    // begin.
    EXPECT_EQ(ErrorOf([&] { events.BeginEvent(engine, &stray); }), "BeginEvent was unable to find TEventInfo for BtnOther");
    // Ending with no open bracket.
    EXPECT_EQ(ErrorOf([&] { events.EndEvent(engine, &btn); }),
              "CurrentEngine not assigned - EndEvent called without calling BeginEvent?");
    btn.isControl = false;
    // Non-control senders are refused.
    EXPECT_EQ(ErrorOf([&] { events.BeginEvent(engine, &btn); }), "BeginEvent called with incorrect parameters");
    EXPECT_EQ(ErrorOf([&] { events.EndEvent(engine, nullptr); }), "EndEvent called with incorrect parameters");
}

TEST_F(EventEngineFixture, BeginEventBeforeTheFirstWiringStillRefuses) {
    Declare();
    FakeComponent& own = static_cast<FakeComponent&>(*engine.FindComponent("BtnAuto"));
    // BeginEvent refuses the engine's own button, which never got a handler record; the error
    // reported is the already-assigned one.
    EXPECT_EQ(ErrorOf([&] { events.BeginEvent(engine, &own); }),
              "CurrentEngine already assigned - BeginEvent called before calling EndEvent?");
}

// A second BeginEvent before the first bracket's EndEvent raises, whichever page it comes from;
// the open bracket keeps its target and ends as usual.
TEST_F(EventEngineFixture, ASecondBeginEventBeforeTheEndEventRaises) {
    Declare();
    FakeForm a("PageA", "TPageA"), b("PageB", "TPageB");
    FakeComponent& btnA = a.Add("BtnAuto", "QPushButton");
    FakeComponent& btnB = b.Add("BtnAuto", "QPushButton");
    events.WireEvents(a);
    events.WireEvents(b);
    {
        TEventScope outer(events, engine, &btnA);
        // Both a different page's button and the sender of the open bracket are refused.
        for (FakeComponent* sender : {&btnB, &btnA})
            EXPECT_EQ(ErrorOf([&] { events.BeginEvent(engine, sender); }),
                      "CurrentEngine already assigned - BeginEvent called before calling EndEvent?")
                << sender->Name();
        EXPECT_EQ(engine.TargetPage(), &a);
        // btnB's handler opens its own scope inside the outer one, so it throws before recording
        // anything.
        EXPECT_EQ(ErrorOf([&] { btnB.Raise("OnClick"); }),
                  "CurrentEngine already assigned - BeginEvent called before calling EndEvent?");
        EXPECT_TRUE(clickedOn.empty());
    }
    EXPECT_EQ(engine.TargetPage(), nullptr);
    EXPECT_EQ(events.CurrentEngine(), nullptr);
    // Once the outer scope ends, the same handler runs normally with its own page as target.
    btnB.Raise("OnClick");
    EXPECT_EQ(clickedOn, (std::vector<IEventForm*>{&b}));
}

TEST_F(EventEngineFixture, AHandlerIsTakenFromItsOwnEngineAndOnlyOneEngineServesAComponent) {
    FakeEngineForm second("EngineOther");
    second.form.Add("BtnAuto", "QPushButton");
    second.form.Add("BtnOwn", "QPushButton");
    int secondClicks = 0;
    // Both engines declare a BtnAuto handler, so a page holding BtnAuto cannot be wired
    // unambiguously.
    second.DeclareEvent("BtnOwn", "OnClick", [&](IEventComponent&) { ++secondClicks; });
    second.DeclareEvent("BtnAuto", "OnClick", [&](IEventComponent&) { ++secondClicks; });
    Declare();
    second.FormCreate(events);
    FakeForm page("PageA", "TPageA");
    FakeComponent& own = page.Add("BtnOwn", "QPushButton");
    events.WireEvents(page);
    // BtnOwn exists only on the second engine, so its handler comes from there.
    own.Raise("OnClick");
    EXPECT_EQ(secondClicks, 1);
    FakeForm both("PageB", "TPageB");
    both.Add("BtnAuto", "QPushButton");
    EXPECT_EQ(ErrorOf([&] { events.WireEvents(both); }),
              "Event engine: BtnAuto of PageB takes handlers from both EngineConfiguration and EngineOther");
}

TEST_F(EventEngineFixture, WrapperForwardsWithTheTargetPageAndClearsItAfterAnException) {
    Declare();
    FakeForm page("PageA", "TPageA");
    page.Add("CmbFuel", "QComboBox");
    events.WireEvents(page);
    TBaseViewWrapper& wrapper = events.Wrapper(page);
    // Repeated calls for the same page return the same wrapper.
    EXPECT_EQ(&events.Wrapper(page), &wrapper);
    EXPECT_EQ(ErrorOf([&] { wrapper.UpdateCyclicValues(); }), "cyclic failed");
    EXPECT_EQ(engine.TargetPage(), nullptr);
    // The call is forwarded with the engine aimed at the page, then the target is cleared.
    wrapper.RetranslateUI();
    EXPECT_EQ(engine.retranslatedFor, std::vector<IEventForm*>{&page});
    EXPECT_EQ(engine.TargetPage(), nullptr);
    // These two calls refuse with a message naming the page's class.
    EXPECT_EQ(ErrorOf([&] { wrapper.UpdateUI(true); }), "Do not call TBaseViewWrapper.UpdateUI from TPageA.UpdateUI");
    EXPECT_EQ(ErrorOf([&] { wrapper.WriteSettings(); }),
              "Do not call TBaseViewWrapper.WriteSettings from TPageA.WriteSettings");
}

TEST_F(EventEngineFixture, EngineFormTargetPageAndHas) {
    Declare();
    FakeForm a("PageA", "TPageA"), b("PageB", "TPageB");
    a.Add("cmbfuel", "QComboBox");
    IEventComponent* own = engine.FindComponent("CmbFuel");
    // With no target page, no component counts as present.
    EXPECT_FALSE(engine.Has(own));
    engine.SetTargetPage(nullptr);
    // Setting null repeatedly is allowed.
    engine.SetTargetPage(nullptr);
    engine.SetTargetPage(&a);
    // Has is true here because PageA holds a component named cmbfuel, matched despite the case
    // difference.
    EXPECT_TRUE(engine.Has(own));
    EXPECT_FALSE(engine.Has(engine.FindComponent("BtnAuto")));
    // A set target can only be cleared, not replaced by another page.
    EXPECT_EQ(ErrorOf([&] { engine.SetTargetPage(&b); }),
              "Unable to change TargetPage, it can only be set once or set to nil");
    engine.SetTargetPage(nullptr);
    // SettingsAction is refused outright.
    EXPECT_EQ(ErrorOf([&] { engine.SettingsAction(sbWrite, true); }), "Do not use TBaseEvents.SettingsAction");
}

} // namespace
} // namespace tesk
