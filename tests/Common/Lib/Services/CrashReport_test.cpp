/*
 * Tests the crash report pieces. DescribeCurrentException turns the exception in flight into a
 * TCaughtException with class, message, thread and stack. CrashReportHead and CrashReportDetails
 * build CRLF text from a TCrashReportInput, and WatchedThreadStacks samples the current stacks of
 * running TTimerThread workers. A sink set with SetWorkerExceptionSink receives exceptions thrown
 * in work steps. AppendCrashLog appends time-stamped reports to a file, and CrashMailLink builds a
 * mailto link. Helpers are marked noinline so that their names stay in captured stacks.
 */
#include "Link/TimerThread.h"
#include "Services/CrashReport.h"
#include "Services/History.h"
#include "TestFolder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace tesk {
namespace {

// noinline keeps a frame of its own, which the stack text must name.
[[gnu::noinline]] void ThrowFromDeepInside(const char* message) {
    throw std::runtime_error(message);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stack lines are joined so they can be searched and printed when a check fails.
std::string StackText(const TStackTrace& stack) {
    std::string out;
    for (const std::string& line : DescribeStack(stack)) out += line + "\n";
    return out;
}

TEST(CrashReport, AnExceptionOnTheUIThreadGivesItsMessageAndTheThrowingFunction) {
    TCaughtException caught;
    try {
        ThrowFromDeepInside("Port closed\nby the device");
    } catch (...) {
        caught = DescribeCurrentException();
    }
    EXPECT_EQ(caught.ClassName, "std::runtime_error");
    // Line feeds become CRLF and one full stop is added.
    EXPECT_EQ(CrashExceptionMessage(caught), "Port closed\r\nby the device.");
    EXPECT_TRUE(Contains(StackText(caught.Stack), "ThrowFromDeepInside")) << StackText(caught.Stack);

    TCrashReportInput input;
    input.AppTitle = "TeskKova";
    input.AppFile = "/opt/teskkova/TeskKova";
    input.Exception = caught;
    input.MainStack = CaptureStack();
    input.Screens = {{1920, 1080, 24}};
    input.ActiveControls = {{"QPushButton", "BtnWrite"}, {"TPageConfigBasic", "PageConfigBasic"}};
    input.History = {"first line", "second line"};
    const std::string head = CrashReportHead(input);
    const std::string details = CrashReportDetails(input);
    // The head starts with a 78-dash separator plus CRLF, which is 80 characters.
    EXPECT_EQ(head.substr(0, 80), std::string(78, '-') + "\r\n");
    EXPECT_TRUE(Contains(head, "Exception class: std::runtime_error\r\n"));
    EXPECT_TRUE(Contains(head, "Exception message: Port closed\r\nby the device.\r\n"));
    EXPECT_TRUE(Contains(head, "Exception address: "));
    // Active controls appear as the class followed by the quoted object name, one per CRLF line.
    for (const char* part : {"Exception stack\r\n", "ThrowFromDeepInside", "Call stack for main thread\r\n",
                             "Display  : 1920x1080 pixels, 24 bpp\r\n", "List of loaded modules:\r\n",
                             "QPushButton \"BtnWrite\"\r\nTPageConfigBasic \"PageConfigBasic\"\r\n",
                             "first line\r\nsecond line\r\n", "System   : Linux", "Memory: "})
        EXPECT_TRUE(Contains(details, part)) << part;
    EXPECT_EQ(CrashReportAsText("Text", "Details"), "Text\r\n\r\nDetails");
    // A trailing CRLF on the text isn't doubled, so exactly one blank line separates the two
    // parts.
    EXPECT_EQ(CrashReportAsText("Text\r\n", "Details"), "Text\r\n\r\nDetails");
}

// Shared between the test thread and the worker: entered signals that the step is running, and
// release lets it return.
std::atomic<bool> gStepEntered{false};
std::atomic<bool> gStepRelease{false};

// A call of its own: a wait inlined into the step would be named in its frame instead of the step
// in an optimised build with full debug information.
[[gnu::noinline]] void WaitAMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Keeps the worker inside the step so that its stack is sampled there.
[[gnu::noinline]] void StepWaitsInsideTheWorker(TTimerThread&) {
    gStepEntered = true;
    while (!gStepRelease) WaitAMillisecond();
}

TEST(CrashReport, TheOtherWatchedThreadsGiveTheirCurrentStacks) {
    std::optional<TWatchedThreadStack> poll;
    {
        TTimerThread thread("PollThread", "Manager");
        thread.SetOnWorkStep(StepWaitsInsideTheWorker);
        thread.Start();
        // Stacks are taken only once the worker is surely inside the step.
        ASSERT_TRUE(WaitFor([] { return gStepEntered.load(); }));
        for (const TWatchedThreadStack& t : WatchedThreadStacks(MainThreadId()))
            if (t.Name == "Manager_PollThread") poll = t;
        // Releasing before disabling lets the step return so that the thread can end when the
        // block closes.
        gStepRelease = true;
        thread.SetEnabled(false);
    }
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->Description, "TTimerThread");
    EXPECT_NE(poll->Id, MainThreadId());
    EXPECT_TRUE(Contains(StackText(poll->Stack), "StepWaitsInsideTheWorker")) << StackText(poll->Stack);
    for (const TWatchedThreadStack& t : WatchedThreadStacks(MainThreadId()))
        EXPECT_NE(t.Name, "Manager_PollThread") << "an ended thread stays listed";

    TCrashReportInput input;
    input.Exception.ThreadId = MainThreadId();
    input.OtherStacks = {*poll};
    // The section title is made of the thread id, the description and the quoted name.
    const std::string title =
        "Call stack for thread " + std::to_string(poll->Id) + " TTimerThread \"Manager_PollThread\"\r\n";
    const std::string details = CrashReportDetails(input);
    ASSERT_TRUE(Contains(details, title)) << details;
    EXPECT_TRUE(Contains(details.substr(details.find(title)), "StepWaitsInsideTheWorker"));
    // The exception's own thread shows its exception stack instead.
    input.Exception.ThreadId = poll->Id;
    EXPECT_FALSE(Contains(CrashReportDetails(input), "Call stack for thread"));
}

TEST(CrashReport, MessagesEndWithOneFullStopAndAnAbortIsSilent) {
    struct Case {
        std::function<void()> raise;
        std::string message;
        bool silent;
    };
    // An empty message gives just ".", a non-exception type is named by its type, and an EAbort
    // gets a fixed text and is marked silent. A message already ending in "." gets no second stop.
    const Case cases[] = {
        {[] { throw std::logic_error("Done."); }, "Done.", false},
        {[] { throw std::logic_error(""); }, ".", false},
        {[] { throw 42; }, "int.", false},
        {[] { throw EAbort(); }, "Operation aborted.", true},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
        } catch (...) {
            const TCaughtException e = DescribeCurrentException();
            EXPECT_EQ(CrashExceptionMessage(e), c.message);
            EXPECT_EQ(e.Silent, c.silent);
        }
    }
}

[[gnu::noinline]] void FailingWorkerStep(TTimerThread&) { throw std::out_of_range("Answer too short"); }

TEST(CrashReport, AnExceptionInAWorkerStepReachesTheSinkWithTheThreadAndTheThrowingFunction) {
    std::mutex lock;
    std::optional<TCaughtException> received;
    // The sink runs on the worker thread and may fire again every 5 ms, so the lock guards
    // received and only the first exception is kept.
    SetWorkerExceptionSink([&](const TCaughtException& e) {
        std::lock_guard guard(lock);
        if (!received) received = e;
    });
    {
        TTimerThread thread("PollThread", "Manager");
        thread.SetInterval(5);
        thread.SetOnWorkStep(FailingWorkerStep);
        thread.Start();
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard guard(lock);
            return received.has_value();
        }));
        thread.WaitFor();
    }
    // Clearing the sink keeps later workers from calling into this test's destroyed locals.
    SetWorkerExceptionSink(nullptr);
    EXPECT_EQ(received->ThreadName, "Manager_PollThread");
    EXPECT_EQ(received->Message, "Answer too short");
    EXPECT_NE(received->ThreadId, MainThreadId());
    EXPECT_TRUE(Contains(StackText(received->Stack), "FailingWorkerStep")) << StackText(received->Stack);
    TCrashReportInput input;
    input.Exception = *received;
    EXPECT_TRUE(Contains(CrashReportHead(input), "Thread: Manager_PollThread\r\n"));
}

TEST(CrashReport, SavingTwiceAppendsASecondTimeStampedEntry) {
    const std::filesystem::path folder = NewTestFolder("crash-log-");
    const std::string path = (folder / "filename.log").string();
    std::string error;
    // Only the first text ends in CRLF, yet both are found with one, so a missing line end is
    // added.
    ASSERT_TRUE(AppendCrashLog(path, "first report\r\n", std::chrono::system_clock::now(), error));
    ASSERT_TRUE(AppendCrashLog(path, "second report", std::chrono::system_clock::now(), error));
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_NE(text.find("first report\r\n"), std::string::npos);
    EXPECT_NE(text.find("second report\r\n"), std::string::npos);
    size_t stamps = 0;
    // Each search for a stamp resumes at the next CRLF, so every stamp line is counted once.
    for (size_t at = 0; (at = text.find(std::string(10, '-'), at)) != std::string::npos; at = text.find("\r\n", at))
        ++stamps;
    EXPECT_EQ(stamps, 2u);
    // The file starts with a stamp line of 78 characters, the width of the separator.
    EXPECT_EQ(text.find("\r\n"), 78u) << "a stamp line is as wide as the separator";
    // An unwritable path returns false and fills error instead of throwing.
    EXPECT_FALSE(AppendCrashLog((folder / "missing/dir/x.log").string(), "r", std::chrono::system_clock::now(), error));
    EXPECT_FALSE(error.empty());
}

TEST(CrashReport, MailLinkCarriesSubjectAndEncodedBody) {
    // Spaces are encoded as %20 and CR LF as %0D%0A, and the subject is prefixed with "Error
    // report - ".
    EXPECT_EQ(CrashMailLink("a@b.c", "TeskKova", "x y\r\n"), "mailto:a@b.c?subject=Error%20report%20-%20TeskKova&body=x%20y%0D%0A");
}

} // namespace
} // namespace tesk
