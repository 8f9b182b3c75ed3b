// The logic base's own binding engine behind the UI state's notifications.
#include "Application/core/BaseLogic.h"
#include "BaseLogicFixture.h"
#include "FakeBoundControl.h"
#include "Model/UserWrite.h"

#include <gtest/gtest.h>

#include <thread>

namespace tesk {
namespace {

// The polling thread clears the modified mark after each connection: every control must show its
// variable again at the next tick, not be skipped.
TEST(BaseLogicBindings, ClearingTheModifiedMarkOnTheWorkerLeavesEveryBindingForTheTick) {
    TManager manager;
    test::TestLogic logic{manager};
    logic.Create();
    TByteVariable var("AppBasic:Cylinders", "");
    test::FakeBoundControl edit("edCylinders", "TEdit");
    edit.Prop("Tag", TPropertyKind::pkInteger, 0);
    TBinding& binding = logic.Bindings().Bind(var, edit, "Tag", {boReadOnly, boIntValue});
    UserSetIntValue(var, 5);
    logic.UIState()->SetModified(true);

    std::thread worker([&] { logic.UIState()->SetModified(false); });
    worker.join();
    EXPECT_EQ(edit.writes, 0);
    EXPECT_TRUE(binding.RequiresUpdate());

    logic.Bindings().ProcessBindingEvents("");
    EXPECT_EQ(std::get<int32_t>(edit.Value("Tag")), 5);
    EXPECT_FALSE(binding.RequiresUpdate());
}

} // namespace
} // namespace tesk
