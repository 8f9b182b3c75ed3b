// The firmware update page on the application logic: the file list from the data folder with an
// additional file added twice (one entry), a file for another device refused with its warning, the
// page's picture while idle, and the grids' columns sharing their width inside the window's notebook.
#include "Application/core/Config.h"
#include "Application/core/Logic.h"
#include "BootRig.h"
#include "LogicRig.h"
#include "Model/UserWrite.h"
#include "Pages/CorrectionsServices.h"
#include "Pages/PageDeviceUpdate.h"
#include "QTestMain.h"
#include "Widgets/Indicators.h"
#include "RigController.h"
#include "RunningWorker.h"
#include "Tesk/TeskModule.h"
#include "TestFolder.h"
#include "WidgetShot.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace PageDeviceUpdate_qtest {

using namespace tesk;

// A controller whose bootloader takes an image of `records` update records, and the page on
// the image's file with the flashing started; the page's timer never looks (the end of the
// flashing wakes the page).
struct Flashing {
    explicit Flashing(size_t records) : dir(NewTestFolder("tesk-pageupdate-")), imageSize(records * kUpdateRecordSize) {
        WriteBytes(dir / "Data_4.0F.uqa", MakeUpdateFile(imageSize));
        rig.sim.Locked([this](sim::Simulator& s) {
            s.Controller().bootloader->applicationSize = imageSize;
            return 0;
        });
    }
    ~Flashing() {
        page.reset();
        std::filesystem::remove_all(dir);
    }
    bool Start() {
        if (!rig.Connect()) return false;
        rig.ui.defaultAnswer = mrYes;
        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        page = std::make_unique<TPageDeviceUpdate>(rig.logic, nullptr, dir.string(), dir.string());
        page->findChild<QTimer*>("TimerUpdate")->setInterval(24 * 3600 * 1000);
        page->UpdateUI(true);
        // The data folder is read off the UI thread.
        if (!QTest::qWaitFor([this] { return !page->FileListPending(); })) return false;
        auto* files = page->findChild<QTableWidget*>("StGFileInfo");
        if (files->rowCount() < 1) return false;
        files->setCurrentCell(0, 0);
        page->PerformUpdateFirmware(false);
        return page->Sequence().State() == TUpdatePageState::Flashing;
    }
    test::LogicRig rig;
    std::filesystem::path dir;
    size_t imageSize;
    std::unique_ptr<TPageDeviceUpdate> page;
};

// The bootloader module's device: the controller with bootloader 7.
bool SetControllerBootloader7(test::LogicRig& rig) {
    auto* device = rig.logic.Setup().Bootloader().Device();
    if (device == nullptr) return false;
    TVariablesLockGuard lock(VariablesLock());
    device->BootCompatAppFamily().SetIntValue(99);
    device->BootMainVersion().SetIntValue(7);
    return true;
}

class PageDeviceUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void fileListKeepsOneEntryPerPathAndRefusesAnotherDevicesFile() {
        test::LogicRig rig;
        const auto dir = NewTestFolder("tesk-pageupdate-");
        // Off-line every bootloader version matches.
        WriteBytes(dir / "Data_4.0F.uqa", MakeUpdateFile(10 * kUpdateRecordSize));
        WriteBytes(dir / "extra.uqa", MakeUpdateFile(12 * kUpdateRecordSize, {.release = 'G'}));
        UpdateFileLayout adapter;
        adapter.device = 98;
        adapter.mainVersion = 0x20;
        WriteBytes(dir / "adapter.uqd", MakeUpdateFile(10 * kUpdateRecordSize, adapter));
        QVERIFY(SetControllerBootloader7(rig));

        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        TPageDeviceUpdate page(rig.logic, nullptr, dir.string(), dir.string());
        page.resize(TBasePage::kFormWidth, TBasePage::kFormHeight);
        page.ReloadFileInfo();
        QTRY_VERIFY(!page.FileListPending());
        auto* grid = page.findChild<QTableWidget*>("StGFileInfo");
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 2);  // the .uqa files of the folder
        const int before = grid->rowCount();
        page.AddUpdateFile((dir / "extra.uqa").string());
        page.AddUpdateFile((dir / "extra.uqa").string());
        QCOMPARE(grid->rowCount(), before + 1);
        QCOMPARE(grid->item(0, 3)->text(), QString("* Bootloader: 7"));
        QCOMPARE(grid->currentRow(), 0);
        // The button's dialog opens in the user's folder on the entry of the device's files.
        rig.ui.filePaths.push_back((dir / "extra.uqa").string());
        page.findChild<QPushButton*>("BtBUpdateOpenFile")->click();
        QCOMPARE(rig.ui.fileDialogs.size(), size_t(1));
        QCOMPARE(rig.ui.fileDialogs[0].request.Folder, dir.string());
        QCOMPARE(rig.ui.fileDialogs[0].request.Filters.size(), size_t(5));
        QCOMPARE(rig.ui.fileDialogs[0].request.FilterIndex, 0);
        QCOMPARE(rig.ui.fileDialogs[0].request.DefaultExt, std::string("uqa"));
        QCOMPARE(grid->rowCount(), before + 1);

        // A file for the adapter while the controller is chosen: warned about, not listed.
        page.AddUpdateFile((dir / "adapter.uqd").string());
        QCOMPARE(grid->rowCount(), before + 1);
        QVERIFY(!rig.ui.boxes.empty());
        QCOMPARE(rig.ui.boxes.back().caption, std::string("Incorrect update file"));
        QVERIFY(rig.ui.boxes.back().text.find("This update file is for different device:") != std::string::npos);

        page.show();
        page.UpdateUI(false);
        QTest::qWait(20);
        QVERIFY(SaveWidgetShot(page, "PageDeviceUpdate_idle"));
        // A file's hint is its name; its full path only while a mouse button is held on it.
        const QPoint onFile = grid->visualItemRect(grid->item(0, 1)).center();
        QHelpEvent hover(QEvent::ToolTip, onFile, grid->viewport()->mapToGlobal(onFile));
        QApplication::sendEvent(grid->viewport(), &hover);
        QCOMPARE(grid->toolTip(), QString("extra.uqa"));
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, onFile);
        QCOMPARE(grid->toolTip(), QString::fromStdString((dir / "extra.uqa").string()));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, onFile);
        QCOMPARE(grid->toolTip(), QString("extra.uqa"));
        QToolTip::hideText();
        QVERIFY(page.findChild<QPushButton*>("BtBUpdateOpenFile")->isVisible());
        QVERIFY(!page.findChild<QPushButton*>("BtBUpdateCancel")->isVisible());
        // A controller whose boot version calls for "*.uqc" files: the dialog opens on those.
        rig.logic.Setup().Bootloader().Device()->SetUpgraderFileExtension("*.uqc");
        page.findChild<QPushButton*>("BtBUpdateOpenFile")->click(); // cancelled
        QCOMPARE(rig.ui.fileDialogs.size(), size_t(2));
        QCOMPARE(rig.ui.fileDialogs[1].request.FilterIndex, 2);
        QCOMPARE(rig.ui.fileDialogs[1].request.DefaultExt, std::string("uqc"));
        std::filesystem::remove_all(dir);
    }

    // "Additional updates..." opens in the user's data folder, where the settings files are saved.
    void additionalUpdatesOpenInTheDataFolder() {
        test::LogicRig rig;
        const auto data = NewTestFolder("tesk-pageupdate-data-");
        const auto other = NewTestFolder("tesk-pageupdate-other-");
        test::RigControllerLogic controllerLogic(rig);
        TConfig config{rig.common};
        config.SetProgramDataDir(data.string() + "/");
        TController controller(controllerLogic, rig.manager, rig.common, config, nullptr);
        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        TPageDeviceUpdate page(rig.logic, &controller, other.string(), other.string());
        page.show();
        page.findChild<QPushButton*>("BtBUpdateOpenFile")->click();
        QCOMPARE(rig.ui.fileDialogs.size(), size_t{1});
        QCOMPARE(rig.ui.fileDialogs[0].request.Folder, data.string() + "/");
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(other);
    }

    // The data folder is read off the UI thread, each file once: showing the page again reads
    // nothing unless a file changed. A file larger than any device's firmware is never read nor
    // listed, and added by hand it is refused with a beep.
    void folderFilesAreReadOnceAndAnOversizedFileIsRefused() {
        test::LogicRig rig;
        const auto dir = NewTestFolder("tesk-pageupdate-");
        WriteBytes(dir / "Data_4.0F.uqa", MakeUpdateFile(10 * kUpdateRecordSize));
        // Sparse: it takes no room on the disk, but its size says it is no firmware.
        std::ofstream(dir / "huge.uqa").close();
        std::filesystem::resize_file(dir / "huge.uqa", 256u << 20);
        QVERIFY(SetControllerBootloader7(rig));
        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        TPageDeviceUpdate page(rig.logic, nullptr, dir.string(), dir.string());
        auto* grid = page.findChild<QTableWidget*>("StGFileInfo");
        const TUpdateFileStore& store = *rig.logic.Setup().Bootloader().UpdateFileStore();
        const auto shown = [&] {
            page.UpdateUI(true);
            QVERIFY(page.FileListPending()); // the UI thread has read nothing yet
            QTRY_VERIFY(!page.FileListPending());
        };

        shown();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 2)->text(), QString("4.0F r3"));
        QCOMPARE(store.DiskReads(), uint64_t{1});
        shown();
        QCOMPARE(store.DiskReads(), uint64_t{1});
        WriteBytes(dir / "Data_4.0F.uqa", MakeUpdateFile(12 * kUpdateRecordSize, {.release = 'G'}));
        shown();
        QCOMPARE(store.DiskReads(), uint64_t{2});
        QCOMPARE(grid->item(0, 2)->text(), QString("4.0G r3"));

        page.AddUpdateFile((dir / "huge.uqa").string());
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(store.DiskReads(), uint64_t{2});
        QCOMPARE(rig.ui.beeps.size(), size_t{1});
        QVERIFY(rig.ui.boxes.empty());
        std::filesystem::remove_all(dir);
    }

    // With a device connected and no update file for it, Update only beeps: no question, nothing
    // started, the device left as it was.
    void withNoUpdateFileUpdateOnlyBeeps() {
        test::LogicRig rig;
        const auto dir = NewTestFolder("tesk-pageupdate-");
        QVERIFY(rig.Connect());
        rig.ui.defaultAnswer = mrYes;
        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        TPageDeviceUpdate page(rig.logic, nullptr, dir.string(), dir.string());
        page.UpdateUI(true);
        QTRY_VERIFY(!page.FileListPending());
        auto* grid = page.findChild<QTableWidget*>("StGFileInfo");
        QCOMPARE(grid->rowCount(), 1);
        grid->setCurrentCell(0, 0);
        page.findChild<QPushButton*>("BtBUpdateFirmware")->click();
        QCOMPARE(rig.ui.beeps.size(), size_t{1});
        QVERIFY(rig.ui.boxes.empty());
        QVERIFY(page.Sequence().State() == TUpdatePageState::Idle);
        QVERIFY(rig.manager.DeviceCompatible());
        std::filesystem::remove_all(dir);
    }

    // Off-line, with no update file for the chosen device: the update controls stay usable, and
    // each command that cannot act says so: Update and a damaged file added by hand beep, fast
    // update of the adapter with none connected tells why, on the button's hint too.
    void offLineTheUpdateControlsStayAndEveryRefusalIsHeardOrTold() {
        test::LogicRig rig;
        const auto dir = NewTestFolder("tesk-pageupdate-");
        WriteBytes(dir / "damaged.uqa", std::vector<uint8_t>(100, 0x5A));
        test::RigControllerLogic controllerLogic(rig);
        TConfig config{rig.common};
        config.SetProgramDataDir(dir.string() + "/");
        TController controller(controllerLogic, rig.manager, rig.common, config, nullptr);
        rig.manager.SetOffLineMode(true);
        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        TPageDeviceUpdate page(rig.logic, &controller, (dir / "none").string(), dir.string());
        page.show();
        page.UpdateUI(true);
        page.UpdateGUIToHardware();
        QTRY_VERIFY(!page.FileListPending());
        auto* grid = page.findChild<QTableWidget*>("StGFileInfo");
        QCOMPARE(grid->rowCount(), 1); // one empty row
        auto* update = page.findChild<QPushButton*>("BtBUpdateFirmware");
        auto* fast = page.findChild<QPushButton*>("BtBUpdateFirmwareFast");
        auto* open = page.findChild<QPushButton*>("BtBUpdateOpenFile");
        auto* adapter = page.findChild<QRadioButton*>("RdBSelectAdapter");
        for (QWidget* w : std::initializer_list<QWidget*>{update, fast, open, adapter, page.findChild<QRadioButton*>("RdBSelectGasEcu")})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));

        update->click();
        grid->setCurrentCell(0, 0);
        update->click();
        QCOMPARE(rig.ui.beeps.size(), size_t{2});
        QVERIFY(rig.ui.boxes.empty());
        rig.ui.filePaths.push_back((dir / "damaged.uqa").string());
        open->click();
        QCOMPARE(rig.ui.beeps.size(), size_t{3});
        QVERIFY(rig.ui.boxes.empty());
        QCOMPARE(grid->rowCount(), 1);

        adapter->click();
        QVERIFY(adapter->isChecked());
        QVERIFY(page.findChild<QRadioButton*>("RdBSelectGasEcu")->isEnabled());
        QCOMPARE(fast->toolTip(), QString("No OBD Adapter connected"));
        QCoreApplication::processEvents(); // the layout takes in the button's new icon
        QVERIFY(SaveWidgetShot(page, "PageDeviceUpdate_offline_adapter"));
        fast->click();
        QCOMPARE(rig.ui.boxes.size(), size_t{1});
        QCOMPARE(rig.ui.boxes.back().text, std::string("Fast update unavailable!\r\n\r\nNo OBD Adapter connected"));
        QVERIFY(page.Sequence().State() == TUpdatePageState::Idle);
        std::filesystem::remove_all(dir);
    }

    // A file that fails its check after it was listed (here replaced by one for another
    // bootloader) still holds the bytes of its first check: the update refuses it rather than
    // programming them.
    void aFileThatFailedItsLastCheckIsNeverProgrammed() {
        test::LogicRig rig;
        const auto dir = NewTestFolder("tesk-pageupdate-");
        WriteBytes(dir / "extra.uqa", MakeUpdateFile(10 * kUpdateRecordSize));
        QVERIFY(rig.Connect());
        rig.ui.defaultAnswer = mrYes;
        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        TPageDeviceUpdate page(rig.logic, nullptr, dir.string(), dir.string());
        auto* files = page.findChild<QTableWidget*>("StGFileInfo");
        page.AddUpdateFile((dir / "extra.uqa").string());
        QCOMPARE(files->item(0, 3)->text(), QString("* Bootloader: 7"));

        UpdateFileLayout other;
        other.bootloader = 9;
        WriteBytes(dir / "extra.uqa", MakeUpdateFile(10 * kUpdateRecordSize, other));
        page.RefreshFileInfo(true);
        QCOMPARE(files->item(0, 3)->text(), QString("*  invalid file!"));
        files->setCurrentCell(0, 0);
        page.PerformUpdateFirmware(false);
        QVERIFY(page.Sequence().State() == TUpdatePageState::Idle);
        QCOMPARE(rig.ui.boxes.back().caption, std::string("Incorrect update file"));
        QVERIFY(rig.manager.DeviceCompatible());
        QVERIFY(!rig.manager.BootloaderMode());
        std::filesystem::remove_all(dir);
    }

    // The window shows the page's contents in its notebook, where the page widget itself is never
    // resized: the columns still share the grids' width there (none cut to a few letters).
    void columnsShareTheGridWidthInsideTheNotebook() {
        test::LogicRig rig;
        const auto dir = NewTestFolder("tesk-pageupdate-");
        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        TPageDeviceUpdate page(rig.logic, nullptr, dir.string(), dir.string());
        QWidget notebook;
        auto* layout = new QVBoxLayout(&notebook);
        layout->addWidget(page.PnlPage());
        notebook.resize(1000, 600);
        notebook.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notebook));
        for (const char* name : {"StGDeviceInfo", "StGFileInfo"}) {
            auto* grid = page.findChild<QTableWidget*>(name);
            if (grid == nullptr) grid = notebook.findChild<QTableWidget*>(name);
            QVERIFY(grid != nullptr);
            const int width = grid->viewport()->width();
            QVERIFY(width > 500);
            QVERIFY2(std::abs(grid->columnWidth(0) - width * 25 / 100) <= 1, name);
            QVERIFY2(std::abs(grid->columnWidth(1) - width * 35 / 100) <= 1, name);
        }
        std::filesystem::remove_all(dir);
    }

    // The page's tick shows the connected device's identity and checks the files against its
    // bootloader on the UI thread while the polling thread writes the identity on every connect:
    // it reads under the variables' lock and shows the same row.
    void deviceRowFileChecksAndReleaseGatesReadTheIdentityUnderTheVariablesLock() {
        if (!kLockChecks) QSKIP("built without lock checks");
        test::LogicRig rig;
        rig.logic.Start();
        QVERIFY(rig.Connect());
        const auto dir = NewTestFolder("tesk-pageupdate-");
        WriteBytes(dir / "Data_4.0F.uqa", MakeUpdateFile(10 * kUpdateRecordSize));
        QVERIFY(rig.logic.Setup().Bootloader().Device() != nullptr);
        rig.notebook.placements["PageDeviceUpdate"] = INotebook::TPlacement{0, true};
        TPageDeviceUpdate page(rig.logic, nullptr, dir.string(), dir.string());
        auto* row = page.findChild<QTableWidget*>("StGDeviceInfo");
        QVERIFY(row);
        const auto rowText = [row] {
            QStringList cells;
            for (int c = 0; c < row->columnCount(); ++c)
                cells << (row->item(0, c) != nullptr ? row->item(0, c)->text() : QString());
            return cells.join('|');
        };
        page.UpdateUI(true);
        const QString before = rowText();
        QVERIFY(before.contains(QString::fromStdString(rig.logic.Setup().Tesk().GetAppFirmwareVersion(foFull))));

        std::string required;
        const bool fast = rig.logic.Setup().Bootloader().CheckFastUpdateAvailableMinVer(required);
        const TCorrectionsServices corrections = CorrectionsServicesOf(rig.logic);
        QCOMPARE(corrections.Release(), std::string("K"));

        // The stand-in takes the polling thread's place.
        rig.manager.TimerThread().SetEnabled(false);
        TRunningWorker worker(rig.logic.Setup().Tesk().UIState().Variables());
        // The files are checked when the folder's list arrives, in the event loop.
        QCOMPARE(BrokenLockRule([&] {
                     page.UpdateUI(true);
                     QTRY_VERIFY(!page.FileListPending());
                 }),
                 std::string());
        QCOMPARE(rowText(), before);
        // The update's and the corrections page's release checks alike.
        QCOMPARE(BrokenLockRule([&] { QCOMPARE(rig.logic.Setup().Bootloader().CheckFastUpdateAvailableMinVer(required), fast); }),
                 std::string());
        QCOMPARE(BrokenLockRule([&] { QCOMPARE(corrections.Release(), std::string("K")); }), std::string());
        QCOMPARE(BrokenLockRule([&] { QVERIFY(corrections.HasIdentity()); }), std::string());
        std::filesystem::remove_all(dir);
    }

    // A cancel during the flashing pauses the launcher entry's progress until the update ends.
    void aCancelPausesTheTaskbarProgress() {
        // The whole image goes in a few milliseconds, so the hold is in place before the flashing
        // starts: a record of the image stays on the line until the cancel has given the update
        // its reason (which it does before it waits for the record's step), or the update ended
        // some other way. Declared before the fixture: the port's handler outlives the test's body.
        struct {
            std::atomic<bool> recordOnLine{false};
            std::atomic<bool> released{false};
        } hold;
        Flashing f(200);
        TModuleBootloader& boot = f.rig.logic.Setup().Bootloader();
        f.rig.memory->SetOnWrite([&f, &boot, &hold](MemoryPort& m, std::span<const uint8_t> bytes) {
            const bool record = bytes.size() == kUpdateRecordSize + 4 && bytes[2] == cmdBootUpdateRecord;
            if (record) hold.recordOnLine = true;
            while (record && !hold.released && boot.UpdateInProgress() && boot.UpdateError().empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::vector<uint8_t> request(bytes.begin(), bytes.end());
            f.rig.sent.push_back(request);
            m.Feed(f.rig.sim.Exchange(request));
        });
        // A check that fails on the way never leaves the flashing thread held, nor a box watcher
        // on this body's locals.
        const struct Release {
            std::atomic<bool>& released;
            test::FakeUserInterface& ui;
            ~Release() {
                released = true;
                ui.whileOpen = nullptr;
            }
        } release{hold.released, f.rig.ui};

        QVERIFY(f.Start());
        auto* taskbar = f.page->findChild<TTaskbarProgress*>("TaskbarProgress");
        QVERIFY(taskbar->Running() && !taskbar->Paused());
        bool pausedAtTheEnd = false;
        f.rig.ui.whileOpen = [&](const test::ShownBox& box) {
            if (box.text == "Update cancelled") pausedAtTheEnd = taskbar->Running() && taskbar->Paused();
        };
        QTRY_VERIFY_WITH_TIMEOUT(hold.recordOnLine, 30000);
        f.page->findChild<QPushButton*>("BtBUpdateCancel")->click();
        QVERIFY(taskbar->Running() && taskbar->Paused());
        QTRY_VERIFY_WITH_TIMEOUT(f.page->Sequence().State() == TUpdatePageState::Idle, 30000);
        // The update ended as cancelled, its image cut short, with the progress paused to the end.
        QCOMPARE(f.rig.ui.boxes.back().text, std::string("Update cancelled"));
        QVERIFY(f.rig.sim.Locked([](sim::Simulator& s) { return s.Controller().bootloader->image.size(); }) < f.imageSize);
        QVERIFY(pausedAtTheEnd);
        QVERIFY(!taskbar->Running() && !taskbar->Paused());
    }

    // Refused records end the update with its error: the launcher entry shows the error while
    // the message is open, and stops after it.
    void aFailedUpdateShowsTheErrorOnTheTaskbar() {
        Flashing f(20);
        f.rig.sim.Locked([](sim::Simulator& s) { return s.Controller().bootloader->refuseRecords = 1000; });
        QVERIFY(f.Start());
        auto* taskbar = f.page->findChild<TTaskbarProgress*>("TaskbarProgress");
        bool errorShown = false;
        f.rig.ui.whileOpen = [&](const auto&) { errorShown = errorShown || (taskbar->Running() && taskbar->Error()); };
        QTRY_VERIFY_WITH_TIMEOUT(f.page->Sequence().State() == TUpdatePageState::Idle, 30000);
        QVERIFY(errorShown);
        QVERIFY(!taskbar->Running() && !taskbar->Error());
    }

    // The end of the flashing wakes the page: the restart and reconnection follow at once, without
    // waiting for the timer's next look (here one that never comes). The buttons come back as
    // they were before the update.
    void theEndOfTheFlashingWakesThePageAndTheButtonsComeBack() {
        Flashing f(20);
        QVERIFY(f.Start());
        test::LogicRig& rig = f.rig;
        TPageDeviceUpdate& page = *f.page;
        const size_t imageSize = f.imageSize;
        auto* taskbar = page.findChild<TTaskbarProgress*>("TaskbarProgress");
        QVERIFY(taskbar && taskbar->Running() && !taskbar->Paused() && !taskbar->Error());
        // The program's reconnection looks at the fast update's status while the update still
        // runs: the button stays there, disabled.
        auto* fast = page.findChild<QPushButton*>("BtBUpdateFirmwareFast");
        page.SetThreadOptions(true);
        QVERIFY(!fast->isHidden());
        QVERIFY(!fast->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(page.Sequence().State() == TUpdatePageState::Idle, 30000);
        QCOMPARE(rig.sim.Locked([](sim::Simulator& s) { return s.Controller().bootloader->image.size(); }), imageSize);
        QVERIFY(rig.manager.DeviceCompatible());
        QCOMPARE(rig.ui.boxes.back().text, std::string("Update finished successfully."));
        // The buttons are back as before the update, the fast one included.
        QVERIFY(!fast->isHidden());
        QVERIFY(fast->isEnabled());
        QVERIFY(page.findChild<QPushButton*>("BtBUpdateCancel")->isHidden());
    }
};

TESK_QTEST_MAIN(PageDeviceUpdateTest)
} // namespace PageDeviceUpdate_qtest
#include "PageDeviceUpdate_qtest.moc"
