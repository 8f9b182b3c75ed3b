/*
 * Tests the base module against a manager built on an in-memory port. They cover how compatibility
 * passes from a parent module to its children and from a top-level module to the manager, and how
 * a protocol binds to one module at a time. They also cover when a failed read is skipped and
 * purged, and how reconfiguration reaches the logic services. The same file checks recorder
 * channel lists and the bit layout of data transfer options. The fixture keeps the port so tests
 * can count receive purges made through the manager.
 */
#include "Device/BaseModule.h"

#include "FakeModule.h"
#include "Device/Manager.h"
#include "MemoryPort.h"
#include "Link/Protocol.h"

#include <gtest/gtest.h>

#include <memory>

namespace tesk {
namespace {

using test::FakeModule;

// Holds the memory port next to the manager so a test can read its purge counter after modules
// have used the port through the manager.
struct ModuleFixture : ::testing::Test {
    std::shared_ptr<MemoryPort> memory = std::make_shared<MemoryPort>();
    // Members are built in declaration order, so memory exists before the manager receives it;
    // swapping the two lines would hand the manager an empty pointer.
    TManager manager{memory};
};

using ModuleCompatibility = ModuleFixture;

// A module's effective compatibility needs its own flag and its parent's effective state: obd's
// own flag is true but the controller's is false, so obd reads false until the controller turns
// true.
TEST_F(ModuleCompatibility, childFollowsParentWithoutBeingTold)
{
    FakeModule controller(manager, "Tesk");
    FakeModule obd(manager, "OBD", &controller);
    obd.SetModuleCompatible(true);
    EXPECT_TRUE(obd.InternalModuleCompatible());
    EXPECT_FALSE(obd.ModuleCompatible()) << "parent not compatible";

    controller.SetModuleCompatible(true);
    EXPECT_TRUE(manager.DeviceCompatible()) << "a top-level module sets the manager's state";
    EXPECT_TRUE(obd.ModuleCompatible());

    // Clearing the parent turns the child off through the parent alone, and the child keeps its
    // own stored flag for when the parent comes back.
    controller.SetModuleCompatible(false);
    EXPECT_FALSE(manager.DeviceCompatible());
    EXPECT_FALSE(obd.ModuleCompatible());
    EXPECT_TRUE(obd.InternalModuleCompatible()) << "the child's own flag is untouched";
}

// Disabling forces ModuleCompatible to false but does not write to the manager, whose state stays
// true from the earlier set.
TEST_F(ModuleCompatibility, disabledModuleIsNeverCompatible)
{
    FakeModule controller(manager, "Tesk");
    controller.SetModuleCompatible(true);
    ASSERT_TRUE(controller.ModuleCompatible());
    controller.SetEnabled(false);
    EXPECT_FALSE(controller.ModuleCompatible());
    EXPECT_TRUE(manager.DeviceCompatible());
}

// In off-line mode the top-level set only stores the internal flag, and ModuleCompatible stays
// false as well, so the internal flag alone is not enough here.
TEST_F(ModuleCompatibility, offLineTopLevelChangeTouchesOnlyItsFlag)
{
    FakeModule controller(manager, "Tesk");
    manager.SetOffLineMode(true);
    controller.SetModuleCompatible(true);
    EXPECT_TRUE(controller.InternalModuleCompatible());
    EXPECT_FALSE(manager.DeviceCompatible());
    EXPECT_FALSE(controller.ModuleCompatible());
}

// Only a top-level module writes the manager's state, so a child going true then false leaves both
// the manager and its parent compatible.
TEST_F(ModuleCompatibility, childChangeDoesNotTouchManager)
{
    FakeModule controller(manager, "Tesk");
    FakeModule adapter(manager, "Adapter", &controller);
    controller.SetModuleCompatible(true);
    adapter.SetModuleCompatible(true);
    adapter.SetModuleCompatible(false);
    EXPECT_TRUE(manager.DeviceCompatible());
    EXPECT_TRUE(controller.ModuleCompatible());
}

// Passing the protocol at construction binds the protocol's compatibility callback to that module.
// Binding again to the same module is accepted, binding from another module throws, and a null
// protocol is ignored.
TEST_F(ModuleFixture, protocolBindsToOneModuleOnly)
{
    TTeskProtocol protocol(manager.ComPort(), 0xC3, 0xD3, 0xEE, 6);
    FakeModule first(manager, "Tesk", nullptr, &protocol);
    first.SetProtocol(&protocol); // again to its own module: accepted
    EXPECT_EQ(first.Protocol(), &protocol);
    EXPECT_EQ(protocol.SessionErrors(), &manager) << "errors go to the connection's list";
    try {
        // The throw happens inside the constructor, so second never exists and FAIL is reached
        // only if construction succeeds.
        FakeModule second(manager, "Adapter", nullptr, &protocol);
        FAIL() << "a protocol bound to another module was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Unable to use a protocol with initialized SetDeviceCompatible (protocol used in another module)");
    }
    // The outcome of an exchange reaches the module (and through it the manager).
    protocol.SetDeviceCompatible()(true);
    // Calling the bound callback with true sets first's own flag and, because first is top-level,
    // the manager's state too.
    EXPECT_TRUE(first.InternalModuleCompatible());
    EXPECT_TRUE(manager.DeviceCompatible());
    first.SetProtocol(nullptr);
    EXPECT_EQ(first.Protocol(), &protocol) << "no protocol changes nothing";
}

// Destroying a module unbinds the protocol and removes the module from the manager's list, so a
// new module can take the same protocol without the exception.
TEST_F(ModuleFixture, destroyedModuleReleasesItsProtocolAndLeavesTheManager)
{
    TTeskProtocol protocol(manager.ComPort(), 0xC3, 0xD3, 0xEE, 6);
    {
        FakeModule gone(manager, "Tesk", nullptr, &protocol);
        EXPECT_EQ(manager.Modules().size(), 1u);
    }
    EXPECT_TRUE(manager.Modules().empty());
    // The callback now tests false, which shows it is unbound.
    EXPECT_FALSE(protocol.SetDeviceCompatible());
    FakeModule next(manager, "Tesk", nullptr, &protocol);
    EXPECT_EQ(next.Protocol(), &protocol);
}

// Each row gives the read result, the error-frame flag and the manager's state, then the expected
// skip, the read flag afterwards and the number of receive purges. A clean successful read never
// skips. An error frame turns the read into a failure, and a failure skips, purging once only when
// the device is not compatible.
TEST_F(ModuleFixture, skipBecauseOfError)
{
    FakeModule controller(manager, "Tesk");
    // The port is opened so purges go through to the memory port and are counted.
    manager.ComPort().Open();
    struct Case {
        bool read, errorFrame, deviceCompatible;
        bool skip, readAfter;
        int purges;
    };
    const Case cases[] = {
        {true, false, false, false, true, 0},
        {true, true, true, true, false, 0},   // an error frame is a failed read
        {false, false, true, true, false, 0}, // on-line: skip without purging
        {false, false, false, true, false, 1},
        {true, true, false, true, false, 1},
    };
    for (const Case& c : cases) {
        // The manager's state is set for each row because the purge decision depends on it.
        manager.SetDeviceCompatible(c.deviceCompatible);
        // Only the difference is compared, so purges from earlier rows do not count against this
        // one.
        const int before = memory->PurgeRxCount();
        bool read = c.read;
        EXPECT_EQ(controller.SkipBecauseOfError(read, c.errorFrame), c.skip);
        EXPECT_EQ(read, c.readAfter);
        EXPECT_EQ(memory->PurgeRxCount() - before, c.purges);
    }
    // A purge that fails (port gone) still answers skip.
    manager.SetDeviceCompatible(false);
    // With the port closed the purge fails, yet the call must still answer skip.
    manager.ComPort().Close();
    bool read = false;
    EXPECT_TRUE(controller.SkipBecauseOfError(read, false));
}

TEST_F(ModuleFixture, reconfigureAsksLogicWithModuleName)
{
    // Every service is an empty stub except ReconfigureModules, which records its arguments;
    // shortSelect starts true so the test can see that false was really passed.
    struct Logic : ILogicServices {
        std::string sender;
        bool shortSelect = true;
        TGlobalUIState* UIState() override { return nullptr; }
        void MarkUIStateVariablesClean() override {}
        void SetStandardSettings(const TSectionNames&) override {}
        void CopyFromDevState(TSectionName, TVariableCopyOptions) override {}
        void CopyToDevState(TSectionName, TVariableCopyOptions) override {}
        void CopySectionsFromDevState(const TSectionNames&, TVariableCopyOptions) override {}
        void CopySectionsToDevState(const TSectionNames&, TVariableCopyOptions) override {}
        void RefreshVariables(TVariableList&, bool, TSectionName) override {}
        void ReconfigureModules(const std::string& s, bool shortSelectDevice) override
        {
            sender = s;
            shortSelect = shortSelectDevice;
        }
        void InitPort(uint8_t, bool, bool) override {}
        bool AdapterStandalone() const override { return false; }
        void SetAdapterStandalone(bool) override {}
        void SetSearchBootloaderModeWarning(bool) override {}
        bool ProductionVersion() const override { return false; }
        void ShowStatusLabels() override {}
        void StopTimers(bool&, bool&, const std::string&) override {}
        void RestoreTimers(bool, bool, const std::string&) override {}
        bool SendUIStateChange() const override { return true; }
        void SetSendUIStateChange(bool) override {}
    } logic;
    FakeModule adapter(manager, kModuleNameAdapter);
    // With no logic set, Reconfigure must return quietly; this call runs before the logic is
    // attached.
    adapter.Reconfigure(); // without a logic: nothing
    manager.SetLogic(&logic);
    adapter.Reconfigure();
    EXPECT_EQ(logic.sender, "Adapter");
    EXPECT_FALSE(logic.shortSelect);
    // The logic is a local of this test, while the manager lives in the fixture and outlives it,
    // so the pointer is cleared here.
    manager.SetLogic(nullptr);
}

// ---- recorder channels

struct RecListFixture : ::testing::Test {
    TVariableList variables;
    // The two word variables are created in the fixture's list and used as channel sources.
    TVariable* rpm = variables.NewVariable<TWordVariable>("AppReadings:RealRPM", "");
    TVariable* map = variables.NewVariable<TWordVariable>("AppReadings:RealMAP", "");

    // Fill sets the category before adding, so both records are stamped "Readings"; only the rpm
    // colour varies between lists.
    void Fill(TVariableRecList& list, TColor rpmColor)
    {
        list.SetCategory("Readings");
        list.Add(rpm, 0, 10000, rpmColor, true, true, false);
        list.Add(map, 0, 3, 0x00FF00, true, false, false);
    }
};

TEST_F(RecListFixture, addStampsCategoryAndContainsMatchesName)
{
    TVariableRecList list;
    Fill(list, 0xFF);
    // Adding a whole record returns its index, here 2, and keeps the record's own category instead
    // of stamping the list's one.
    EXPECT_EQ(list.Add(TVariableRec{rpm, 1, 2, 3, false, false, true, "Own"}), 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(0).Category, "Readings");
    EXPECT_EQ(list.Item(2).Category, "Own");
    // Contains compares against the short name after the colon only.
    EXPECT_TRUE(list.Contains("RealMAP"));
    EXPECT_FALSE(list.Contains("AppReadings:RealMAP")) << "the name is the part after the colon";
    // Item checks both ends of the range and throws on a bad index.
    EXPECT_THROW(list.Item(3), std::out_of_range);
    EXPECT_THROW(list.Item(-1), std::out_of_range);
}

// Assign reports a change only when the source differs, and Changed clears the flag when read.
TEST_F(RecListFixture, assignReportsChangesOnce)
{
    TVariableRecList target;
    TVariableRecList same;
    TVariableRecList otherColour;
    Fill(target, 0xFF);
    Fill(same, 0xFF);
    Fill(otherColour, 0xFE);

    target.Assign(&same);
    EXPECT_FALSE(target.Changed());

    target.Assign(&otherColour);
    EXPECT_EQ(target.Item(0).Color, 0xFEu);
    EXPECT_TRUE(target.Changed());
    EXPECT_FALSE(target.Changed()) << "reading clears the flag";

    // An unread change makes the next assignment copy even an equal list.
    target.SetChanged(true);
    // Item returns a modifiable record, so this edits target's second channel in place.
    target.Item(1).Visible = true;
    TVariableRecList copy;
    copy.Assign(&target);
    target.Assign(&otherColour);
    // The following assignment overwrites that direct edit with the source's value.
    EXPECT_FALSE(target.Item(1).Visible);

    // Assigning a null source empties the list and counts as a change.
    target.Assign(nullptr);
    EXPECT_EQ(target.Count(), 0);
    EXPECT_TRUE(target.Changed());
}

// Each option sets the bit at its ordinal: dtoModel gives 2 and dtoPetrolMaps 4, and dtoSettings
// plus dtoAllOptions give 1 + 8 = 9.
TEST(DataTransferOptions, setBitsFollowOrdinals)
{
    EXPECT_EQ(TDataTransferOptions{dtoModel}.Bits(), 2u);
    EXPECT_EQ(TDataTransferOptions{dtoPetrolMaps}.Bits(), 4u);
    EXPECT_EQ((TDataTransferOptions{dtoSettings, dtoAllOptions}.Bits()), 9u);
}

} // namespace
} // namespace tesk
