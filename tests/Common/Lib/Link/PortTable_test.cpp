// The port table over a fake sysfs/dev/udev tree: which devices are listed, their friendly names,
// numbers that last from run to run, extra paths.
#include "Link/PortTable.h"
#include "Services/Translation.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tesk;
namespace fs = std::filesystem;

namespace {

struct FakeSystem : ::testing::Test {
    fs::path root;
    TPortTableOptions options;
    std::string storeFile;

    void SetUp() override {
        root = fs::temp_directory_path() /
               ("tesk_ports_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        options = {(root / "sys").string(), (root / "dev").string(), (root / "udev").string()};
        storeFile = (root / "config" / "teskkova" / "ports.ini").string();
        fs::create_directories(root / "sys/class/tty");
        fs::create_directories(root / "dev/serial/by-id");
        fs::create_directories(root / "udev");
    }
    void TearDown() override { fs::remove_all(root); }

    static void WriteFile(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }

    // A tty entry; device = the sysfs folder its "device" link points to (relative to sys/).
    void AddTty(const std::string& name, const std::string& dev, const std::string& device = "",
                const std::string& type = "") {
        fs::path dir = root / "sys/class/tty" / name;
        fs::create_directories(dir);
        WriteFile(dir / "dev", dev);
        if (!type.empty()) WriteFile(dir / "type", type);
        if (!device.empty()) {
            fs::create_directories(root / "sys" / device);
            fs::create_directory_symlink(root / "sys" / device, dir / "device");
        }
    }

    void RemoveTty(const std::string& name) { fs::remove_all(root / "sys/class/tty" / name); }

    void AddUsbStrings(const std::string& usbDevice, const std::string& maker, const std::string& product) {
        WriteFile(root / "sys" / usbDevice / "manufacturer", maker);
        WriteFile(root / "sys" / usbDevice / "product", product);
    }

    void LinkById(const std::string& link, const std::string& ttyName) {
        fs::path l = root / "dev/serial/by-id" / link;
        fs::remove(l);
        fs::create_symlink("../../" + ttyName, l);
    }

    std::string Dev(const std::string& name) const { return (root / "dev" / name).string(); }

    // The tty folder as a running system has it: last changed long ago, so its stamp is trusted.
    void Settle() {
        fs::last_write_time(root / "sys/class/tty", fs::file_time_type::clock::now() - std::chrono::seconds(10));
    }

    TPortTable Table() { return TPortTable(std::make_shared<TFilePortNumberStore>(storeFile), options); }

    static std::vector<std::string> Texts(const std::vector<TSerialPortInfo>& ports) {
        std::vector<std::string> texts;
        for (const auto& p : ports) texts.push_back(p.Name + " " + fs::path(p.Path).filename().string() + " [" + p.FriendlyName + "]");
        return texts;
    }
};

} // namespace

TEST_F(FakeSystem, listsSerialDevicesWithFriendlyNames) {
    AddTty("ttyUSB0", "188:0", "devices/usb1/1-1/1-1:1.0/ttyUSB0");
    AddUsbStrings("devices/usb1/1-1", "FTDI", "FT232R USB UART");
    AddTty("ttyACM0", "166:0", "devices/usb1/1-2/1-2:1.0");
    WriteFile(root / "udev/c166:0", "S:serial/by-id/x\nE:ID_VENDOR_FROM_DATABASE=Microchip Technology, Inc.\nE:ID_MODEL=Tesk_Link");
    AddTty("rfcomm0", "216:0");
    AddTty("ttyS0", "4:64", "devices/platform/serial8250/tty/ttyS0", "4");
    AddTty("ttyS1", "4:65", "devices/platform/serial8250/tty/ttyS1", "0"); // no UART behind it
    AddTty("tty1", "4:1");
    AddTty("ttyprintk", "5:3");

    TPortTable table = Table();
    EXPECT_EQ(Texts(table.Refresh()), (std::vector<std::string>{
                                          "COM1 rfcomm0 [Bluetooth serial port]",
                                          "COM2 ttyACM0 [Microchip Technology, Inc. Tesk Link]",
                                          "COM3 ttyS0 [Serial port]",
                                          "COM4 ttyUSB0 [FTDI FT232R USB UART]",
                                      }));
    EXPECT_EQ(Texts(table.Refresh(false))[3], "COM4 ttyUSB0 []");
    auto ports = table.Refresh();
    EXPECT_EQ(ports[3].DisplayText(), "COM4 - " + Dev("ttyUSB0") + " (FTDI FT232R USB UART)");
    EXPECT_EQ(table.PathOf(4), Dev("ttyUSB0"));
    EXPECT_EQ(table.NumberOf(Dev("ttyS0")), 3);
    // Bluetooth is the device's kind, not a word of its (translated) friendly name; a link to
    // such a device is one too.
    for (const auto& p : ports) EXPECT_EQ(p.Bluetooth, p.Path == Dev("rfcomm0")) << p.Path;
    fs::create_directories(root / "dev");
    WriteFile(root / "dev/rfcomm0", "");
    fs::create_symlink(root / "dev/rfcomm0", root / "bt-link");
    EXPECT_TRUE(IsBluetoothDevicePath((root / "bt-link").string()));
    EXPECT_FALSE(IsBluetoothDevicePath(Dev("ttyUSB0")));
}

TEST_F(FakeSystem, numbersLastFromRunToRunAndNewDevicesTakeTheLowestFree) {
    AddTty("ttyUSB0", "188:0");
    AddTty("ttyUSB1", "188:1");
    AddTty("ttyACM0", "166:0");
    EXPECT_EQ(Texts(Table().Refresh(false)),
              (std::vector<std::string>{"COM1 ttyACM0 []", "COM2 ttyUSB0 []", "COM3 ttyUSB1 []"}));

    // Next run: ttyUSB0 is unplugged and a new device has come.
    RemoveTty("ttyUSB0");
    AddTty("ttyACM1", "166:1");
    TPortTable second = Table();
    EXPECT_EQ(Texts(second.Refresh(false)),
              (std::vector<std::string>{"COM1 ttyACM0 []", "COM3 ttyUSB1 []", "COM4 ttyACM1 []"}));
    // The absent device's number still leads to its path, so it opens again once it is back.
    EXPECT_EQ(second.PathOf(2), Dev("ttyUSB0"));
    EXPECT_EQ(second.PathOf(9), "");

    AddTty("ttyUSB0", "188:0");
    EXPECT_EQ(Texts(Table().Refresh(false))[1], "COM2 ttyUSB0 []");
}

TEST_F(FakeSystem, deviceWithByIdLink_keepsItsNumberUnderANewName) {
    AddTty("ttyUSB0", "188:0");
    AddTty("ttyUSB1", "188:1");
    LinkById("usb-Tesk_Interface_A1-if00-port0", "ttyUSB1");
    EXPECT_EQ(Table().NumberOf(Dev("ttyUSB1")), 0);
    {
        TPortTable table = Table();
        table.Refresh(false);
        EXPECT_EQ(table.NumberOf(Dev("ttyUSB1")), 2);
    }
    // Plugged in again in the other order: the interface is now ttyUSB0.
    RemoveTty("ttyUSB1");
    LinkById("usb-Tesk_Interface_A1-if00-port0", "ttyUSB0");
    TPortTable table = Table();
    auto ports = table.Refresh(false);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].Number, 2);
    EXPECT_EQ(ports[0].Path, Dev("ttyUSB0"));
}

TEST_F(FakeSystem, extraPaths_areListedNumberedAndPseudoTerminalsNotRemembered) {
    AddTty("ttyUSB0", "188:0");
    TPortTable table = Table();
    table.SetExtraPaths({"/tmp/tesk-sim-port", "/dev/pts/7", Dev("ttyUSB0")});
    auto ports = table.Refresh(false);
    ASSERT_EQ(ports.size(), 3u); // the found device is not listed twice
    EXPECT_EQ(ports[0].Path, Dev("ttyUSB0"));
    EXPECT_FALSE(ports[0].Extra);
    EXPECT_EQ(ports[1].Path, "/tmp/tesk-sim-port");
    EXPECT_TRUE(ports[1].Extra);
    EXPECT_EQ(ports[2].Name, "COM3");

    std::ifstream in(storeFile);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "[Ports]\nCOM1=" + Dev("ttyUSB0") + "\nCOM2=/tmp/tesk-sim-port\n");
}

TEST_F(FakeSystem, extraPathNamingAFoundDevice_isListedOnceUnderOneNumber) {
    AddTty("ttyUSB0", "188:0");
    WriteFile(root / "dev/ttyUSB0", ""); // the device node the links lead to
    LinkById("usb-Tesk_Interface_A1-if00-port0", "ttyUSB0");
    const std::string link = (root / "dev/serial/by-id/usb-Tesk_Interface_A1-if00-port0").string();
    TPortTable table = Table();
    table.SetExtraPaths({link});
    for (int run = 0; run < 3; ++run) {
        auto ports = table.Refresh(false);
        ASSERT_EQ(ports.size(), 1u) << "run " << run;
        EXPECT_EQ(ports[0].Number, 1);
        EXPECT_EQ(ports[0].Path, Dev("ttyUSB0"));
        EXPECT_FALSE(ports[0].Extra);
    }
    std::ifstream in(storeFile);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "[Ports]\nCOM1=" + link + "\n");
}

// The table is asked every 2 s and keeps what it found of each device; a device that came, went,
// was replaced under the same name, got its udev names or its by-id link later is listed as it is
// now.
TEST_F(FakeSystem, aKeptTableListsDevicesAsTheyAreNow) {
    TPortTable table = Table();
    AddTty("ttyUSB0", "188:0", "devices/usb1/1-1/1-1:1.0/ttyUSB0");
    AddUsbStrings("devices/usb1/1-1", "FTDI", "FT232R USB UART");
    AddTty("ttyS1", "4:65", "", "0");
    EXPECT_EQ(Texts(table.Refresh()), std::vector<std::string>{"COM1 ttyUSB0 [FTDI FT232R USB UART]"});

    WriteFile(root / "udev/c188:0", "E:ID_VENDOR_FROM_DATABASE=Future Technology Devices\nE:ID_MODEL=FT232R");
    EXPECT_EQ(Texts(table.Refresh()), std::vector<std::string>{"COM1 ttyUSB0 [Future Technology Devices FT232R]"});
    EXPECT_EQ(Texts(table.Refresh(false)), std::vector<std::string>{"COM1 ttyUSB0 []"});

    LinkById("usb-FTDI_FT232R-if00-port0", "ttyUSB0");
    EXPECT_EQ(table.Refresh(false)[0].Identity, (root / "dev/serial/by-id/usb-FTDI_FT232R-if00-port0").string());

    // Another device under the same name: its own strings, no udev data, no link.
    RemoveTty("ttyUSB0");
    fs::remove(root / "udev/c188:0");
    fs::remove(root / "dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_TRUE(table.Refresh().empty());
    AddTty("ttyUSB0", "188:0", "devices/usb1/1-2/1-2:1.0/ttyUSB0");
    AddUsbStrings("devices/usb1/1-2", "Prolific", "PL2303");
    const auto ports = table.Refresh();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].FriendlyName, "Prolific PL2303");
    EXPECT_EQ(ports[0].Identity, Dev("ttyUSB0"));

    // The serial port that had no UART behind it gets one.
    RemoveTty("ttyS1");
    AddTty("ttyS1", "4:65", "", "4");
    EXPECT_EQ(Texts(table.Refresh()).back(), "COM2 ttyS1 [Serial port]");
}

// Asked while nothing changed, the table answers from its last look; every change after the
// folder settled still shows at the next refresh, also a device replaced under its name at once.
TEST_F(FakeSystem, aSettledSystemShowsEachChangeAtTheNextRefresh) {
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    SetTranslationLanguage("en");
    TPortTable table = Table();
    AddTty("ttyUSB0", "188:0", "devices/usb1/1-1/1-1:1.0/ttyUSB0");
    AddUsbStrings("devices/usb1/1-1", "FTDI", "FT232R");
    AddTty("ttyS1", "4:65", "", "0");
    using Listing = std::vector<std::string>;
    const auto refreshedTwice = [&](bool withNames = true) {
        Settle();
        const Listing first = Texts(table.Refresh(withNames));
        EXPECT_EQ(Texts(table.Refresh(withNames)), first) << "asked again unchanged";
        return first;
    };
    EXPECT_EQ(refreshedTwice(), (Listing{"COM1 ttyUSB0 [FTDI FT232R]"}));

    AddTty("ttyACM0", "166:0");
    EXPECT_EQ(refreshedTwice(), (Listing{"COM1 ttyUSB0 [FTDI FT232R]", "COM2 ttyACM0 []"}));
    RemoveTty("ttyACM0");
    EXPECT_EQ(refreshedTwice(), (Listing{"COM1 ttyUSB0 [FTDI FT232R]"}));
    fs::rename(root / "sys/class/tty/ttyUSB0", root / "sys/class/tty/ttyUSB1");
    EXPECT_EQ(refreshedTwice(), (Listing{"COM3 ttyUSB1 [FTDI FT232R]"}));
    // Replaced in one step, the entry may even get the same inode back.
    RemoveTty("ttyS1");
    AddTty("ttyS1", "4:65", "", "4");
    EXPECT_EQ(refreshedTwice(), (Listing{"COM3 ttyUSB1 [FTDI FT232R]", "COM4 ttyS1 [Serial port]"}));
    EXPECT_EQ(refreshedTwice(false), (Listing{"COM3 ttyUSB1 []", "COM4 ttyS1 []"}));

    WriteFile(root / "udev/c188:0", "E:ID_VENDOR_FROM_DATABASE=Future\nE:ID_MODEL=FT232R");
    EXPECT_EQ(refreshedTwice().front(), "COM3 ttyUSB1 [Future FT232R]");
    LinkById("usb-FTDI_FT232R-if00-port0", "ttyUSB1");
    EXPECT_EQ(table.Refresh(false)[0].Identity, (root / "dev/serial/by-id/usb-FTDI_FT232R-if00-port0").string());
    SetTranslationLanguage("it");
    EXPECT_EQ(refreshedTwice().back(), "COM4 ttyS1 [Porta seriale]");
    SetTranslationLanguage("en");
    table.SetExtraPaths({"/tmp/tesk-sim-port"});
    EXPECT_EQ(refreshedTwice(false).back(), "COM5 tesk-sim-port []");
}

TEST_F(FakeSystem, store_sortsByNumberAndIgnoresWhatItDoesNotKnow) {
    WriteFile(storeFile, "[Other]\nCOM5=/dev/ttyUSB0\n[Ports]\nCOM10=" + Dev("ttyUSB0") + "\nCOM2=" + Dev("ttyUSB1") +
                             "\nLPT1=" + Dev("ttyUSB2") + "\nCOMx=/dev/x\nCOM1=" + Dev("ttyACM0") + "\nCOM300=/dev/y\ngarbage");
    AddTty("ttyUSB0", "188:0");
    AddTty("ttyUSB1", "188:1");
    AddTty("ttyUSB2", "188:2");
    AddTty("ttyACM0", "166:0");
    EXPECT_EQ(Texts(Table().Refresh(false)), (std::vector<std::string>{"COM1 ttyACM0 []", "COM2 ttyUSB1 []",
                                                                       "COM3 ttyUSB2 []", "COM10 ttyUSB0 []"}));
}

TEST_F(FakeSystem, programTable_answersListAndNameQueries) {
    AddTty("ttyUSB0", "188:0");
    auto table = std::make_shared<TPortTable>(nullptr, options);
    SetDefaultPortTable(table);
    auto ports = ListCommPorts();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_TRUE(CommPortNameExists("COM1"));
    EXPECT_TRUE(CommPortNameExists("com1"));
    EXPECT_FALSE(CommPortNameExists("COM2"));
    EXPECT_FALSE(CommPortNameExists("LPT1"));
    SetDefaultPortTable(nullptr);
}

TEST(PortStore, defaultFileFollowsXdgConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string restore = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/tesk-xdg", 1);
    EXPECT_EQ(DefaultPortStoreFileName(), "/tmp/tesk-xdg/Zelt_Kova/ports.ini");
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored as the standard says
    EXPECT_NE(DefaultPortStoreFileName().find("/.config/Zelt_Kova/ports.ini"), std::string::npos);
    if (saved)
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}
