#pragma once
// The text of the crash report: the short explanation, the head of the technical details and
// the details themselves (stacks, system, modules, active controls, execution history). The
// dialog shows, copies, saves and sends what these functions build.
#include "Services/StackTrace.h"

#include <chrono>
#include <string>
#include <vector>

namespace tesk {

inline constexpr int kCrashSeparatorWidth = 78;
inline constexpr char kCrashSeparatorChar = '-';

struct TCrashScreen {
    int Width = 0;
    int Height = 0;
    int Depth = 0;
};

struct TCrashReportInput {
    std::string AppTitle;
    std::string AppFile;
    TCaughtException Exception;
    // The main thread's stack when the report is built (on the main thread).
    TStackTrace MainStack;
    // The other watched threads' current stacks, the exception's own thread left out.
    std::vector<TWatchedThreadStack> OtherStacks;
    std::vector<TCrashScreen> Screens;
    // The active control first, then its parents: (class name, object name).
    std::vector<std::pair<std::string, std::string>> ActiveControls;
    std::vector<std::string> History;
    std::chrono::system_clock::time_point Now = std::chrono::system_clock::now();
};

std::string CrashSeparator();
// The message ending with "." (added when missing), line breaks as CR LF; for a thrown object
// that is no exception, its class name.
std::string CrashExceptionMessage(const TCaughtException& exception);
// The short explanation above the details.
std::string CrashMessageText(const TCaughtException& exception);
// Separator, generation line, application, exception class / message / thread or address.
std::string CrashReportHead(const TCrashReportInput& input);
// The details below the head, in report order.
std::string CrashReportDetails(const TCrashReportInput& input);
// What Copy, Save and Send take: text, CR LF, empty line, details.
std::string CrashReportAsText(const std::string& text, const std::string& details);
// Appends a log entry (a time-stamp line of the separator width, then the report) to the file.
// Returns false with the reason when the file cannot be written.
bool AppendCrashLog(const std::string& path, const std::string& report, std::chrono::system_clock::time_point now,
                    std::string& error);
// "mailto:" link with subject and body for the user's mail program.
std::string CrashMailLink(const std::string& address, const std::string& appTitle, const std::string& report);
inline constexpr const char* kCrashReportAddress = "support@teskkova.invalid";

// System parts, each from /proc, uname and the loader; exposed for tests.
std::string CrashSystemLine();
std::string CrashProcessorLine();
std::string CrashMemoryLine();
std::vector<std::string> CrashModuleLines();

} // namespace tesk
