// The corrections page's Read, Write and Standard sequences by release, and the banks' marks.
#include "Pages/core/CorrectionsPageRules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tesk;

namespace {

// Records every operation name in log, and operations whose name is in failing return false. Bank
// marks persist in flags across runs.
struct Rig {
    std::string release = "B";
    std::vector<std::string> log;
    std::set<std::string> failing;
    TMapBankFlags flags;

    bool Op(const std::string& name) {
        log.push_back(name);
        return failing.count(name) == 0;
    }
    TCorrectionsPageOps Ops() {
        TCorrectionsPageOps ops;
        // Releases are compared as strings, so "K" counts as at least "C". Single letters order
        // alphabetically.
        ops.ReleaseAtLeast = [this](std::string_view l) { return release >= std::string(l); };
        ops.ReadCalibrationParams = [this] { return Op("read params"); };
        ops.WriteCalibrationParams = [this] { return Op("write params"); };
        // Block names are looked up by the block's enum value, so the log reads by block name.
        static const char* kBlocks[] = {"Psys", "Tgas", "Rpm", "Pcol", "Tred"};
        ops.ReadCorrectionBlock = [this](TCorrectionBlockTesk b) { return Op(std::string("read ") + kBlocks[b]); };
        ops.WriteCorrectionBlock = [this](TCorrectionBlockTesk b) { return Op(std::string("write ") + kBlocks[b]); };
        ops.ReadMapCorrsRanges = [this] { return Op("read ranges"); };
        ops.WriteMapCorrsRanges = [this] { return Op("write ranges"); };
        ops.ReadMapCorrsValues = [this](int bank) { return Op("read B" + std::to_string(bank)); };
        ops.WriteMapCorrsValues = [this](int bank) { return Op("write B" + std::to_string(bank)); };
        // SetStandardSettings returns nothing, so it is only logged and cannot fail.
        ops.SetStandardSettings = [this] { Op("standard"); };
        return ops;
    }
    // Clears the log, runs the button with perform set to true and requires the action to be
    // accepted. It returns what was called, in order.
    std::vector<std::string> Run(TSettingsButton button, bool* ok = nullptr) {
        log.clear();
        EXPECT_TRUE(CorrectionsSettingsAction(button, true, Ops(), flags, ok));
        return log;
    }
};

using Log = std::vector<std::string>;

} // namespace

// Release A reads or writes params, Tgas and Psys. From B, a read adds the ranges and both banks,
// while a write adds the ranges and only the marked banks, and a fresh rig has no marks. From C,
// Tred follows. Standard is a single step.
TEST(CorrectionsPageRules, SequencesByRelease) {
    struct Case {
        std::string release;
        TSettingsButton button;
        Log expected;
    } cases[] = {
        {"A", sbRead, {"read params", "read Tgas", "read Psys"}},
        {"A", sbWrite, {"write params", "write Tgas", "write Psys"}},
        {"B", sbRead, {"read params", "read Tgas", "read Psys", "read ranges", "read B1", "read B2"}},
        {"B", sbWrite, {"write params", "write Tgas", "write Psys", "write ranges"}},
        {"C", sbRead, {"read params", "read Tgas", "read Psys", "read ranges", "read B1", "read B2", "read Tred"}},
        {"K", sbWrite, {"write params", "write Tgas", "write Psys", "write ranges", "write Tred"}},
        {"B", sbStandard, {"standard"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.release = c.release;
        EXPECT_EQ(rig.Run(c.button), c.expected) << c.release << " " << c.button;
    }
}

// With perform set to false, each offered button is accepted but nothing runs and bank 1's mark
// stays. An unknown button value (7) is refused.
TEST(CorrectionsPageRules, OfferedButtonsAndNoWorkWithoutPerform) {
    Rig rig;
    rig.flags.Set(1);
    for (TSettingsButton b : {sbRead, sbWrite, sbStandard}) EXPECT_TRUE(CorrectionsSettingsAction(b, false, rig.Ops(), rig.flags));
    EXPECT_FALSE(CorrectionsSettingsAction(static_cast<TSettingsButton>(7), true, rig.Ops(), rig.flags));
    EXPECT_TRUE(rig.log.empty());
    EXPECT_TRUE(rig.flags.Changed(1));
}

// A successful read leaves no bank marked. Marking bank 2 sends it last and clears its mark.
// Standard marks both banks, so the next write sends B1 and then B2.
TEST(CorrectionsPageRules, BanksAreSentOnlyWhenMarked) {
    Rig rig;
    rig.Run(sbRead);
    // Write right after a Read with no edit: ranges, no bank.
    EXPECT_EQ(rig.Run(sbWrite), (Log{"write params", "write Tgas", "write Psys", "write ranges"}));
    rig.flags.Set(2);
    EXPECT_EQ(rig.Run(sbWrite).back(), "write B2");
    EXPECT_FALSE(rig.flags.Changed(2));
    // After Standard both banks go.
    rig.Run(sbStandard);
    const Log written = rig.Run(sbWrite);
    EXPECT_EQ(Log(written.end() - 2, written.end()), (Log{"write B1", "write B2"}));
}

// A failed bank operation sets ok to false and keeps only that bank's mark. The banks that
// succeeded are cleared. The next write then retries the failed bank alone and clears its mark.
TEST(CorrectionsPageRules, AFailedBankKeepsItsMarkForTheNextWrite) {
    Rig rig;
    rig.flags.Set(1);
    rig.flags.Set(2);
    rig.failing = {"write B1"};
    bool ok = true;
    rig.Run(sbWrite, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(rig.flags.Changed(1));
    EXPECT_FALSE(rig.flags.Changed(2));
    rig.failing.clear();
    EXPECT_EQ(rig.Run(sbWrite, &ok).back(), "write B1");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(rig.flags.Changed(1));

    // A failed read of a bank leaves its mark too.
    rig.flags.Set(1);
    rig.flags.Set(2);
    rig.failing = {"read B2"};
    rig.Run(sbRead, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(rig.flags.Changed(1));
    EXPECT_TRUE(rig.flags.Changed(2));
}

// Returns true for false and false for true. Per the test's name, the argument tells whether a
// write is still queued, in which case the marks stay.
TEST(CorrectionsPageRules, LeavingKeepsMarksAQueuedWriteNeeds) {
    EXPECT_TRUE(CorrectionsClearFlagsOnLeave(false));
    EXPECT_FALSE(CorrectionsClearFlagsOnLeave(true));
}
