// The standard settings file written from the controller's standard values loads back into a fresh
// off-line model exactly as those values stand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "Application/core/StandardFile.h"
#include "Services/Common.h"
#include "TestFolder.h"

namespace tesk {
namespace {

// Writes the standard settings file, then checks that loading it into a fresh off-line model
// reproduces the raw bytes of every non-local variable in the file's sections, as a model set to
// standard values holds them. RawImages collects those bytes keyed "section:name" for the sections
// in the given set. The expected map comes from the standard model, and the loaded map comes from
// the fresh one. Both are limited to the same sections, which the standard model's manager reports
// as the file's sections.
std::map<std::string, TBytes> RawImages(TOffLineControllerModel& model, const TSectionNames& sections) {
    std::set<std::string> words;
    for (size_t s = 0; s < kSectionNameCount; ++s)
        if (sections.Contains(static_cast<TSectionName>(s))) words.insert(GetSectionName(static_cast<TSectionName>(s)));
    // Variable raw data is read under the variables lock.
    TVariablesLockGuard lock(VariablesLock());
    std::map<std::string, TBytes> images;
    for (TVariable* v : model.ui.Variables())
        if (!v->LocalVariable() && words.count(v->Section())) images[v->Section() + ":" + v->Name()] = v->RawData();
    return images;
}

TEST(StandardFile, LoadsBackAsTheControllersStandardValues) {
    const auto folder = NewTestFolder("tesk-standard-");
    const std::string file = (folder / kStandardSettingsFileName).string();
    std::string error;
    ASSERT_TRUE(WriteStandardSettingsFile(file, &error)) << error;

    TOffLineControllerModel standard;
    standard.SetStandardSettings(TSectionNames{});
    // The same section set limits both the images and the load.
    const TSectionNames sections = standard.manager.PrepareFileSections();
    const auto expected = RawImages(standard, sections);

    TOffLineControllerModel fresh;
    ASSERT_TRUE(LoadConfig(fresh, Common(), file, {.Sections = sections}));
    const auto loaded = RawImages(fresh, sections);
    // Requiring more than 100 entries keeps an empty pair of maps from passing as equal.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(loaded, expected);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace
} // namespace tesk
