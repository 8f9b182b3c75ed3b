// The widget tests of one folder share a program: each file registers its test object here, and
// the program's main runs the one named on its command line (the file's name, as CTest passes
// it), so every file still runs in a process of its own.
#pragma once

#include <QApplication>
#include <QtTest>

#include <memory>

namespace tesk::test {

struct TQTestEntry {
    const char* file;                                     // __FILE__ of the test
    void (*initMain)();                                   // before the application exists
    std::unique_ptr<QApplication> (*makeApp)(int& argc, char** argv);
    int (*run)(int argc, char** argv);
};

int RegisterQTest(const TQTestEntry& entry);

template <class App>
std::unique_ptr<QApplication> MakeQTestApp(int& argc, char** argv) {
    return std::make_unique<App>(argc, argv);
}

template <class T>
int RunQTest(int argc, char** argv) {
    T test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace tesk::test

// Registers TestObject under the file's name, run in the application class App.
#define TESK_QTEST_MAIN_APP(TestObject, App)                                                      \
    [[maybe_unused]] static const int teskQTestRegistered = ::tesk::test::RegisterQTest(          \
        {__FILE__, &QTest::Internal::callInitMain<TestObject>, &::tesk::test::MakeQTestApp<App>, \
         &::tesk::test::RunQTest<TestObject>});

#define TESK_QTEST_MAIN(TestObject) TESK_QTEST_MAIN_APP(TestObject, QApplication)
