// main() of a folder's widget-test program: runs the test file named by the first argument
// ("Foo_qtest"), with the rest of the arguments for QtTest; without a name, the only test.
#include "QTestMain.h"

#include "HistoryWatch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tesk::test {

namespace {

std::vector<TQTestEntry>& Entries() {
    static std::vector<TQTestEntry> entries;
    return entries;
}

std::string Stem(const char* path) {
    std::string s = path;
    if (auto slash = s.rfind('/'); slash != std::string::npos) s.erase(0, slash + 1);
    if (auto dot = s.rfind('.'); dot != std::string::npos) s.erase(dot);
    return s;
}

} // namespace

int RegisterQTest(const TQTestEntry& entry) {
    Entries().push_back(entry);
    return static_cast<int>(Entries().size());
}

} // namespace tesk::test

int main(int argc, char** argv) {
    using namespace tesk::test;
    const TQTestEntry* chosen = nullptr;
    if (argc > 1 && argv[1][0] != '-') {
        for (const auto& e : Entries())
            if (Stem(e.file) == argv[1]) chosen = &e;
        if (!chosen) {
            std::fprintf(stderr, "no widget test named %s in this program; it holds:\n", argv[1]);
            for (const auto& e : Entries()) std::fprintf(stderr, "  %s\n", Stem(e.file).c_str());
            return 2;
        }
        // QtTest must not see the test's name among its own arguments.
        std::memmove(argv + 1, argv + 2, sizeof(char*) * static_cast<size_t>(argc - 1));
        --argc;
    } else if (Entries().size() == 1) {
        chosen = &Entries().front();
    } else {
        std::fprintf(stderr, "name the widget test to run:\n");
        for (const auto& e : Entries()) std::fprintf(stderr, "  %s\n", Stem(e.file).c_str());
        return 2;
    }
    WatchForbiddenHistoryLines();
    chosen->initMain();
    auto app = chosen->makeApp(argc, argv);
    app->setAttribute(Qt::AA_Use96Dpi, true);
    QTest::setMainSourcePath(chosen->file);
    int result = chosen->run(argc, argv);
    // QtTest has no hook at a test function's end: the whole run fails.
    for (const std::string& line : TakeForbiddenHistoryLines()) {
        std::fprintf(stderr, "FAIL!  : the run wrote a forbidden history line: %s\n", line.c_str());
        result = 1;
    }
    return result;
}
