// The plan of the accessory modules as data: for each sender and what the devices reported, which
// modules run under which parent, whose identity the bootloader works with and which update files
// the controller takes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Application/core/ModulePlanner.h"

using namespace tesk;

namespace {

// Gives the word Describe prints for a parent. None leaves the switch and, like any value outside
// the three enumerators, reads as "none".
const char* ParentName(TPlanParent parent)
{
    switch (parent) {
    case TPlanParent::Tesk: return "Tesk";
    case TPlanParent::Adapter: return "Adapter";
    case TPlanParent::None: break;
    }
    return "none";
}

// "boot=Tesk file=*.uqa obd=off aio=Tesk adapter=Tesk v1=Tesk"; members the plan leaves alone are
// not named.
std::string Describe(const TModulePlan& plan)
{
    std::string text;
    // Joins the pairs with one space and no leading space, so a plan that sets nothing describes
    // as the empty string, as the "first generation silent" row expects.
    auto add = [&](const char* key, const std::string& value) {
        text += (text.empty() ? "" : " ") + std::string(key) + "=" + value;
    };
    // A placement that is present but disabled prints "off" whatever its parent. An absent one
    // prints nothing, which is how a row tells "left alone" from "switched off".
    auto placement = [&](const char* key, const std::optional<TModulePlacement>& p) {
        if (p) add(key, p->enabled ? ParentName(p->parent) : "off");
    };
    // The key order is fixed here (boot, file, obd, aio, adapter, v1), so every expected string in
    // the table must list its keys in this order.
    if (plan.bootloaderDevice) add("boot", ParentName(*plan.bootloaderDevice));
    if (plan.teskUpdateFilePattern) add("file", *plan.teskUpdateFilePattern);
    placement("obd", plan.obd);
    placement("aio", plan.aio);
    placement("adapter", plan.adapter);
    placement("v1", plan.adapterV1);
    return text;
}

// Builds a compatible controller report, narrowing the release letter and the numbers to uint8_t.
// In the table the default boot version 7 gives "*.uqa", while 9 gives "*.uqc" and 5 gives
// "*.uqb".
TPlanInputs Controller(char release, int type, int bits, int bootVersion = 7)
{
    TPlanInputs in;
    in.sender = "Tesk";
    in.teskCompatible = true;
    in.teskRelease = static_cast<uint8_t>(release);
    in.teskApplicationType = static_cast<uint8_t>(type);
    in.teskSupportedModules = static_cast<uint8_t>(bits);
    in.teskCompatBootVersion = static_cast<uint8_t>(bootVersion);
    return in;
}

// One flag sets both adapter compatibility fields, so the same builder serves "Adapter",
// "AdapterV1" and the unknown names of the second test. teskCompatible keeps its default.
TPlanInputs Sender(const char* sender, bool compatible, int adapterBits = 0, bool standalone = false)
{
    TPlanInputs in;
    in.sender = sender;
    in.adapterCompatible = in.adapterV1Compatible = compatible;
    in.adapterSupportedModules = static_cast<uint8_t>(adapterBits);
    in.adapterStandalone = standalone;
    return in;
}

// In the table, family 98 plans boot=Adapter with no file. Family 99 plans boot=Tesk with a file
// chosen by the main version: 9 gives *.uqc, 5 gives *.uqb and 8 gives *.uqa.
TPlanInputs Boot(int family, int mainVersion)
{
    TPlanInputs in;
    in.sender = "Bootloader";
    in.bootCompatibleApplicationFamily = static_cast<uint8_t>(family);
    in.bootMainVersion = static_cast<uint8_t>(mainVersion);
    return in;
}

// Takes the inputs by value and returns the changed copy, so it wraps any builder. In the table, a
// short select keeps only the boot entry for every sender it wraps.
TPlanInputs Short(TPlanInputs in)
{
    in.shortSelectDevice = true;
    return in;
}

// Uses the same copy-and-change pattern. A controller that is not compatible plans only boot=Tesk,
// just like a short select.
TPlanInputs NotCompatible(TPlanInputs in)
{
    in.teskCompatible = false;
    return in;
}

struct PlanCase {
    const char* name;
    TPlanInputs inputs;
    const char* plan;
};

TEST(ModulePlan, tableOfPlans)
{
    // Each row is one sender and report, with the Describe text of the plan it must give. "c lower
    // case" shows the release letter compares without regard to case, and types 0 and 5 switch
    // every module off.
    const PlanCase cases[] = {
        // Before release "C" only the adapters run, whatever the type.
        {"A PRO_G", Controller('A', 3, 3), "boot=Tesk file=*.uqa obd=off aio=off adapter=Tesk v1=Tesk"},
        {"B PRO_XDG", Controller('B', 4, 3), "boot=Tesk file=*.uqa obd=off aio=off adapter=Tesk v1=Tesk"},
        {"C STD", Controller('C', 1, 3), "boot=Tesk file=*.uqa obd=off aio=off adapter=Tesk v1=Tesk"},
        {"C PLUS bit 1", Controller('C', 2, 2), "boot=Tesk file=*.uqa obd=off aio=Tesk adapter=Tesk v1=Tesk"},
        {"C PLUS bit 0", Controller('C', 2, 1), "boot=Tesk file=*.uqa obd=off aio=off adapter=Tesk v1=Tesk"},
        {"C PRO_G both", Controller('C', 3, 3), "boot=Tesk file=*.uqa obd=Tesk aio=Tesk adapter=off v1=off"},
        {"C PRO_G bit 1", Controller('C', 3, 2), "boot=Tesk file=*.uqa obd=off aio=Tesk adapter=off v1=off"},
        {"K PRO_XDG bit 0", Controller('K', 4, 1), "boot=Tesk file=*.uqa obd=Tesk aio=off adapter=off v1=off"},
        {"c lower case", Controller('c', 3, 1), "boot=Tesk file=*.uqa obd=Tesk aio=off adapter=off v1=off"},
        {"C type 0", Controller('C', 0, 3), "boot=Tesk file=*.uqa obd=off aio=off adapter=off v1=off"},
        {"C type 5", Controller('C', 5, 3), "boot=Tesk file=*.uqa obd=off aio=off adapter=off v1=off"},
        {"boot 9", Controller('K', 1, 0, 9), "boot=Tesk file=*.uqc obd=off aio=off adapter=Tesk v1=Tesk"},
        {"boot 5", Controller('K', 1, 0, 5), "boot=Tesk file=*.uqb obd=off aio=off adapter=Tesk v1=Tesk"},
        {"controller short", Short(Controller('K', 3, 3)), "boot=Tesk"},
        {"controller silent", NotCompatible(Controller('K', 3, 3)), "boot=Tesk"},

        // The adapter refines the plan: the OBD module behind it when it has OBD functions.
        {"adapter OBD", Sender("Adapter", true, 1), "boot=Adapter obd=Adapter v1=off"},
        {"adapter no OBD", Sender("Adapter", true, 2), "boot=Adapter obd=off v1=off"},
        {"adapter alone", Sender("Adapter", true, 1, true), "boot=Adapter obd=Adapter aio=off v1=off"},
        {"adapter silent", Sender("Adapter", false, 1), "boot=Adapter"},
        {"adapter short", Short(Sender("Adapter", true, 1)), "boot=Adapter"},

        {"first generation", Sender("AdapterV1", true), "obd=off adapter=off"},
        {"first generation alone", Sender("AdapterV1", true, 0, true), "obd=off aio=off adapter=off"},
        {"first generation silent", Sender("AdapterV1", false), ""},

        {"adapter's bootloader", Boot(98, 9), "boot=Adapter"},
        {"controller's bootloader 9", Boot(99, 9), "boot=Tesk file=*.uqc"},
        {"controller's bootloader 5", Boot(99, 5), "boot=Tesk file=*.uqb"},
        {"controller's bootloader 8", Boot(99, 8), "boot=Tesk file=*.uqa"},
        {"short bootloader", Short(Boot(98, 9)), "boot=Adapter"},
        {"default", Short(Sender("default", true, 1)), "boot=Tesk"},
    };
    for (const PlanCase& c : cases) {
        // SCOPED_TRACE puts the row's name on any failure, and EXPECT_EQ lets the loop go on
        // through the remaining rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(PlanModules(c.inputs)), c.plan);
    }
}

TEST(ModulePlan, unknownSenderRaisesWithItsName)
{
    // The names are matched exactly: "tesk" differs from the "Tesk" sender only in case and still
    // raises. The empty name gives a message that ends in ": ".
    for (const char* sender : {"OBD", "AIO", "tesk", ""}) {
        try {
            PlanModules(Sender(sender, true));
            // Reached only when PlanModules returned instead of raising; the sender is streamed so
            // the report names it.
            ADD_FAILURE() << sender;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unknown module in ReconfigureModules: ") + sender);
        }
    }
}

} // namespace
