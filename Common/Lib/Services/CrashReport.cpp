/*
 * Builds the crash report as plain text with CR LF line ends, in three pieces: a short message, a
 * head and the details, which CrashReportAsText joins for copying, saving and mailing. Every
 * section is written through Line, so lines and separator bars reach AppendCrashLog and
 * CrashMailLink already in CR LF form. The system, processor, memory and module lines read uname,
 * /proc, /etc/os-release and the dynamic loader each time they are called; nothing is kept between
 * reports. Time stamps come from LocalTime in the local time zone.
 */
#include "Services/CrashReport.h"

#include "Services/Format.h"
#include "Services/Translation.h"

#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace tesk {

namespace {

constexpr const char* kCrLf = "\r\n";

// Seconds resolution comes from strftime; with millis the milliseconds of the same time point are
// appended as three digits, e.g. ".045".
std::string LocalTime(std::chrono::system_clock::time_point t, bool millis) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    std::string text(buffer);
    if (millis) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
        text += Format(".%.3d", {static_cast<long long>(ms)});
    }
    return text;
}

// Adds a CR only before an LF that lacks one, so "a\nb\r\nc" becomes "a\r\nb\r\nc" and text
// already in CR LF form is left alone.
std::string CrLf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

void Line(std::string& out, const std::string& line) { out += line + kCrLf; }

// Each stack is printed with the time it was captured, which can differ from the report's own
// time.
void StackSection(std::string& out, const std::string& title, const TStackTrace& stack) {
    Line(out, title);
    Line(out, Format(_("Stack list, generated %s"), {LocalTime(stack.Time, false)}));
    for (const std::string& frame : DescribeStack(stack)) Line(out, frame);
    Line(out, CrashSeparator());
}

// "key : value" lines of a /proc file, first occurrence of each key.
std::map<std::string, std::string> ProcFields(const char* path) {
    // /proc/cpuinfo repeats its keys once per processor; emplace keeps the first value, so the
    // report describes the first listed CPU.
    std::map<std::string, std::string> fields;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        auto trim = [](std::string s) {
            const size_t a = s.find_first_not_of(" \t");
            const size_t b = s.find_last_not_of(" \t");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        fields.emplace(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return fields;
}

std::string OsPrettyName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // 12 is the length of "PRETTY_NAME="; quotes are removed wherever they appear in the
            // value.
            std::string value = line.substr(12);
            value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
            return value;
        }
    return {};
}

} // namespace

std::string CrashSeparator() { return std::string(kCrashSeparatorWidth, kCrashSeparatorChar); }

std::string CrashExceptionMessage(const TCaughtException& exception) {
    // A thrown object that is not an exception has no message, so its class name stands in.
    std::string message = exception.IsException ? exception.Message : exception.ClassName;
    if (message.empty() || message.back() != '.') message += '.';
    return CrLf(message);
}

std::string CrashMessageText(const TCaughtException& exception) {
    return _("There was an error during the execution of this program.") + kCrLf +
           _("The application might become unstable and even useless.") + kCrLf +
           _("It is recommended that you save your work and close this application.") + kCrLf + kCrLf +
           CrashExceptionMessage(exception);
}

std::string CrashReportHead(const TCrashReportInput& input) {
    std::string out;
    Line(out, CrashSeparator());
    Line(out, Format(_("Exception log with detailed tech info. Generated on %s."), {LocalTime(input.Now, false)}));
    Line(out, _("You may send it to the application vendor, helping to understand what had happened."));
    Line(out, Format(_(" Application title: %s"), {input.AppTitle}));
    Line(out, Format(_(" Application file: %s"), {input.AppFile}));
    Line(out, Format(_("Exception class: %s"), {input.Exception.ClassName}));
    // The message line appears only for exceptions; for other thrown objects the class line above
    // already carries the text.
    if (input.Exception.IsException)
        Line(out, Format(_("Exception message: %s"), {CrashExceptionMessage(input.Exception)}));
    // A named thread is identified by its name; only without a name is the first stack frame's
    // address shown, as twelve hex digits.
    if (!input.Exception.ThreadName.empty())
        Line(out, Format(_("Thread: %s"), {input.Exception.ThreadName}));
    else if (!input.Exception.Stack.Empty())
        Line(out, Format(_("Exception address: %s"),
                         {Format("%.12x", {static_cast<unsigned long long>(input.Exception.Stack.Frames.front())})}));
    Line(out, CrashSeparator());
    return out;
}

std::string CrashReportDetails(const TCrashReportInput& input) {
    std::string out;
    Line(out, Format(_("Main thread ID = %d"), {static_cast<long long>(MainThreadId())}));
    Line(out, Format(_("Exception thread ID = %d"), {static_cast<long long>(input.Exception.ThreadId)}));
    Line(out, CrashSeparator());
    if (!input.Exception.Stack.Empty()) StackSection(out, _("Exception stack"), input.Exception.Stack);
    if (!input.MainStack.Empty()) StackSection(out, _("Call stack for main thread"), input.MainStack);
    // The exception's own thread already has its stack printed above, so it is skipped here to
    // avoid a duplicate section.
    for (const TWatchedThreadStack& t : input.OtherStacks)
        if (t.Id != input.Exception.ThreadId)
            StackSection(out,
                         Format(_("Call stack for thread %d %s "), {static_cast<long long>(t.Id), t.Description}) +
                             "\"" + t.Name + "\"",
                         t.Stack);

    Line(out, CrashSystemLine());
    Line(out, CrashProcessorLine());
    Line(out, CrashMemoryLine());
    for (const TCrashScreen& s : input.Screens)
        Line(out, Format(_("Display  : %dx%d pixels, %d bpp"), {s.Width, s.Height, s.Depth}));
    Line(out, CrashSeparator());

    Line(out, _("List of loaded modules:"));
    for (const std::string& module : CrashModuleLines()) Line(out, module);
    Line(out, CrashSeparator());

    // The whole section, heading and bar included, is omitted when no control was active.
    if (!input.ActiveControls.empty()) {
        Line(out, _("Active Controls hierarchy:"));
        for (const auto& [cls, name] : input.ActiveControls) Line(out, cls + " \"" + name + "\"");
        Line(out, CrashSeparator());
    }
    Line(out, Format(_("Execution history (%s):"), {LocalTime(input.Now, true)}));
    for (const std::string& line : input.History) Line(out, line);
    Line(out, CrashSeparator());
    return out;
}

std::string CrashReportAsText(const std::string& text, const std::string& details) {
    std::string out = text;
    // Makes the text end with CR LF before the added blank line, so exactly one empty line
    // separates text and details.
    if (out.size() < 2 || out.compare(out.size() - 2, 2, kCrLf) != 0) out += kCrLf;
    return out + kCrLf + details;
}

bool AppendCrashLog(const std::string& path, const std::string& report, std::chrono::system_clock::time_point now,
                    std::string& error) {
    // Binary mode keeps the CR LF line ends byte for byte; append mode adds to an existing log.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) {
        error = Format(_("Cannot write the file %s."), {path});
        return false;
    }
    std::string stamp = " " + LocalTime(now, true) + " ";
    // Centres the stamp in a bar of kCrashSeparatorWidth characters: a stamp with milliseconds is
    // 25 characters with its spaces, giving 26 dashes before and 27 after. A stamp wider than the
    // bar gets no dashes.
    const size_t side = (kCrashSeparatorWidth - std::min<size_t>(stamp.size(), kCrashSeparatorWidth)) / 2;
    stamp = std::string(side, kCrashSeparatorChar) + stamp;
    stamp += std::string(kCrashSeparatorWidth - std::min<size_t>(stamp.size(), kCrashSeparatorWidth), kCrashSeparatorChar);
    out << stamp << kCrLf << report;
    if (report.size() < 2 || report.compare(report.size() - 2, 2, kCrLf) != 0) out << kCrLf;
    out.flush();
    // Checked again after flush, because a failed write shows only in the stream state.
    if (!out) {
        error = Format(_("Cannot write the file %s."), {path});
        return false;
    }
    return true;
}

std::string CrashMailLink(const std::string& address, const std::string& appTitle, const std::string& report) {
    auto encode = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            // Only unreserved URI characters pass; every other byte, including each byte of a
            // UTF-8 sequence and the report's CR LF, becomes a percent escape.
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
                out += static_cast<char>(c);
            else
                out += Format("%%%.2x", {static_cast<unsigned>(c)});
        }
        return out;
    };
    return "mailto:" + address + "?subject=" + encode(_("Error report - ") + appTitle) + "&body=" + encode(report);
}

std::string CrashSystemLine() {
    utsname u{};
    ::uname(&u);
    int major = 0, minor = 0, patch = 0;
    // sscanf reads up to three leading dot-separated numbers of the kernel release; a suffix after
    // them is ignored and numbers it cannot read stay 0.
    std::sscanf(u.release, "%d.%d.%d", &major, &minor, &patch);
    return Format(_("System   : %s %s, Version: %d.%d, Build: %x, "), {u.sysname, OsPrettyName(), major, minor, patch}) +
           "\"" + u.version + "\"";
}

std::string CrashProcessorLine() {
    auto cpu = ProcFields("/proc/cpuinfo");
    // A missing key reads as an empty text through operator[], so the speed becomes 0 MHz and the
    // names stay empty.
    const double mhz = std::atof(cpu["cpu MHz"].c_str());
    std::string line = Format(_("Processor: %s, %s, %d MHz"),
                              {cpu["vendor_id"], cpu["model name"], static_cast<long long>(std::llround(mhz))});
    std::set<std::string> flags;
    std::istringstream words(cpu["flags"]);
    for (std::string w; words >> w;) flags.insert(w);
    if (cpu["fdiv_bug"] == "yes") line += " [FDIV Bug]";
    // Each pair maps a kernel flag name to the mark appended; related flags such as "mmxext" and
    // "mmx" are tested separately and can both appear.
    const std::pair<const char*, const char*> marks[] = {
        {"mmxext", " MMXex"}, {"mmx", " MMX"},     {"sse", " SSE"},        {"sse2", " SSE2"},
        {"pni", " SSE3"},     {"ssse3", " SSSE3"}, {"sse4_1", " SSE41"},   {"sse4_2", " SSE42"},
        {"sse4a", " SSE4A"},  {"xop", " SSE5"},    {"3dnowext", " 3DNow!ex"}, {"3dnow", " 3DNow!"},
        {"lm", " 64 bits"},   {"nx", " DEP"}};
    for (const auto& [flag, mark] : marks)
        if (flags.count(flag)) line += mark;
    return line;
}

std::string CrashMemoryLine() {
    auto mem = ProcFields("/proc/meminfo");
    // meminfo values are in kB; atoll stops at the " kB" unit and the division gives MiB, e.g.
    // 16303420 becomes 15921.
    const long long total = std::atoll(mem["MemTotal"].c_str()) / 1024;
    const long long free = std::atoll(mem["MemAvailable"].c_str()) / 1024;
    return Format(_("Memory: %d; free %d"), {total, free});
}

std::vector<std::string> CrashModuleLines() {
    std::vector<std::pair<uintptr_t, std::string>> modules;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* list = static_cast<std::vector<std::pair<uintptr_t, std::string>>*>(data);
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            // The first object the loader reports is the program itself, with an empty name, so
            // its path comes from /proc/self/exe. readlink does not terminate the text, hence the
            // reserved byte and the length-based assign.
            if (name.empty() && list->empty()) {
                char exe[4096];
                const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
                if (n > 0) name.assign(exe, static_cast<size_t>(n));
            }
            // Other nameless objects are left out; returning 0 lets dl_iterate_phdr go on to the
            // next object.
            if (!name.empty()) list->emplace_back(info->dlpi_addr, name);
            return 0;
        },
        &modules);
    // Pairs sort by load address first, so modules are listed in address order.
    std::sort(modules.begin(), modules.end());
    std::vector<std::string> lines;
    for (const auto& [address, name] : modules) {
        lines.push_back(Format("[%.8x] %s", {static_cast<unsigned long long>(address), name}));
        // Linux libraries carry no version resource.
        lines.push_back(std::string(11, ' ') + _("(no module version info)"));
    }
    return lines;
}

} // namespace tesk
