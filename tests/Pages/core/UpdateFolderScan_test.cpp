// The update page's folder scan: the files of a folder that match the mask (letters in either
// case, no folders), read into the store on the scan's thread, and the answer to the latest
// request.
#include "Pages/core/UpdateFolderScan.h"

#include "BootRig.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace tesk;

TEST(UpdateFolderScan, ReadsTheMatchingFilesIntoTheStoreAndAnswersTheLatestRequest) {
    const auto dir = NewTestFolder("tesk-folderscan-");
    WriteBytes(dir / "a.uqa", MakeUpdateFile(2 * kUpdateRecordSize));
    WriteBytes(dir / "B.UQA", MakeUpdateFile(3 * kUpdateRecordSize));
    WriteBytes(dir / "c.uqd", MakeUpdateFile(2 * kUpdateRecordSize));
    std::filesystem::create_directory(dir / "folder.uqa");

    std::mutex lock;
    std::condition_variable answered;
    uint64_t lastRequest = 0;
    std::vector<std::string> lastNames;
    auto store = std::make_shared<TUpdateFileStore>();
    TUpdateFolderScan scan(store, [&](uint64_t request, std::vector<std::string> names) {
        std::lock_guard guard(lock);
        lastRequest = request;
        lastNames = std::move(names);
        answered.notify_all();
    });
    const auto answerTo = [&](uint64_t request) {
        std::unique_lock guard(lock);
        EXPECT_TRUE(answered.wait_for(guard, std::chrono::seconds(10) * TESK_TIMEOUT_FACTOR,
                                      [&] { return lastRequest == request; }));
        std::sort(lastNames.begin(), lastNames.end());
        return lastNames;
    };

    const uint64_t first = scan.Request(dir.string(), "*.uqa");
    EXPECT_EQ(answerTo(first), (std::vector<std::string>{"B.UQA", "a.uqa"}));
    EXPECT_EQ(store->DiskReads(), 2u);

    // Asked again at once for another mask: the answer that counts is the last one's.
    scan.Request(dir.string(), "*.uqa");
    const uint64_t last = scan.Request(dir.string(), "*.UQD");
    EXPECT_EQ(answerTo(last), std::vector<std::string>{"c.uqd"});
    EXPECT_EQ(store->DiskReads(), 3u); // the .uqa files were read once
    std::filesystem::remove_all(dir);
}
