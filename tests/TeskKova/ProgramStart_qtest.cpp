// What the program sets up as it starts: hints that show without waiting.
#include <QtTest>

#include <QStyle>
#include <QToolButton>

#include <filesystem>

#include "MainWindow.h"
#include "Program.h"
#include "QTestMain.h"
#include "TestFolder.h"

namespace ProgramStart_qtest {

using namespace tesk;
namespace fs = std::filesystem;

class ProgramStartTest : public QObject {
    Q_OBJECT

    fs::path root;

private slots:
    void initTestCase() {
        root = NewTestFolder("tesk-start-");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((root / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    }
    void cleanupTestCase() { fs::remove_all(root); }

    void hintsShowWithoutWaiting() {
        TProgram program({});
        auto* button = program.Window().findChild<QToolButton*>();
        QVERIFY(button);
        QCOMPARE(button->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, button), 0);
    }
};

TESK_QTEST_MAIN(ProgramStartTest)
} // namespace ProgramStart_qtest
#include "ProgramStart_qtest.moc"
