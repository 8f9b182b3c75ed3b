#pragma once
// The port table: the program speaks of serial ports by number ("COM3"); this is the one place
// where numbers become device paths. It lists the serial devices present (USB, ACM, Bluetooth
// RFCOMM and real on-board ports) plus device paths the user adds, and keeps each device's number
// from run to run; a new device gets the lowest free number.
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

// Port numbers run from 1 to this: the controller's side keeps a port number in a byte.
inline constexpr int kHighestPortNumber = 255;

// Where the numbers are remembered: device identity (its /dev/serial/by-id link when it has one,
// else its path) by port number.
class IPortNumberStore {
public:
    virtual ~IPortNumberStore() = default;
    virtual std::map<int, std::string> Load() = 0;
    virtual void Save(const std::map<int, std::string>& numbers) = 0;
};

// The numbers in an INI file, section "Ports", keys "COM<n>"; the program's INI file can hold the
// same section, and saving keeps the file's other sections. A missing or unreadable file is an
// empty store; saving replaces the file through a temporary one.
class TFilePortNumberStore : public IPortNumberStore {
public:
    explicit TFilePortNumberStore(std::string fileName);
    std::map<int, std::string> Load() override;
    void Save(const std::map<int, std::string>& numbers) override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

// "ports.ini" in the folder of the program's INI file (ProgramConfigDir).
std::string DefaultPortStoreFileName();

struct TSerialPortInfo {
    int Number = 0;
    std::string Name;         // "COM3"
    std::string Path;         // "/dev/ttyUSB0"
    std::string FriendlyName; // "FTDI FT232R USB UART", "Bluetooth serial port", may be empty
    std::string Identity;     // what the number is remembered by
    bool Extra = false;       // added by the user rather than found
    // A Bluetooth serial link (an RFCOMM device, also when added by a path that names one).
    bool Bluetooth = false;
    // "COM3 - /dev/ttyUSB0 (FTDI FT232R USB UART)"; the parentheses only with a friendly name.
    std::string DisplayText() const;
};

// Where the system is looked at; tests point these at a fake tree.
struct TPortTableOptions {
    std::string SysfsRoot = "/sys";
    std::string DevRoot = "/dev";
    std::string UdevDataDir = "/run/udev/data";
};

class TPortTable {
public:
    // Without a store the numbers last only as long as the table.
    explicit TPortTable(std::shared_ptr<IPortNumberStore> store = nullptr,
                        TPortTableOptions options = {});

    void SetExtraPaths(std::vector<std::string> paths);
    void AddExtraPath(const std::string& path);
    std::vector<std::string> ExtraPaths() const;

    // Looks at the system again, numbers new devices, remembers them and answers the ports
    // present sorted by number. withNames = false skips the friendly names.
    std::vector<TSerialPortInfo> Refresh(bool withNames = true);
    // The listing of the last Refresh.
    std::vector<TSerialPortInfo> Ports() const;

    // The device path of a number: a present port's path, else the remembered identity of an
    // absent device (so it opens again once it is back), else empty. Refreshes when the number is
    // not among the listed ports.
    std::string PathOf(int number);
    // The number of a device path or identity; 0 when unknown.
    int NumberOf(const std::string& path);

private:
    struct Found {
        std::string Path;
        std::string Identity;
        std::string FriendlyName;
        bool Extra = false;
        bool Bluetooth = false;
    };
    // A file's inode, size and change times; zero when it is missing.
    struct Stamp {
        unsigned long long Inode = 0, Size = 0;
        long long Modified = 0, Changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    // What a tty entry or an extra path was last found to be, kept while its stamp stays: the
    // list is scanned every 2 s and a device's links, names and files do not change while it is
    // plugged in. The identity follows the by-id folder and the name udev's data file, which
    // may come a moment after the device, and the language.
    struct Known {
        Stamp Entry;
        bool Listed = false;
        std::string Dev; // the device numbers, "major:minor"
        Stamp ById;
        bool Resolved = false;
        std::string Identity;
        std::string Canonical; // empty when it could not be resolved
        Stamp Udev;
        unsigned Language = 0;
        bool Named = false;
        std::string FriendlyName;
    };
    // A tty entry as the folder lists it: its name and inode (a device replaced under the same
    // name is another inode).
    struct TtyEntry {
        std::string Name;
        unsigned long long Inode = 0;
        bool operator==(const TtyEntry&) const = default;
    };
    static Stamp StampOf(const std::string& path, bool follow);
    static Stamp StampOf(const struct stat& st);
    std::vector<Found> Scan(bool withNames);
    // Whether nothing the last scan looked at changed since: the answer is then the last one.
    bool Unchanged(const Stamp& ttyDir, const std::vector<TtyEntry>& entries, const Stamp& byId, bool withNames) const;
    std::string ByIdLinkOf(const std::string& path) const;
    std::string FriendlyNameOf(const std::string& ttyName) const;

    mutable std::mutex FLock;
    std::shared_ptr<IPortNumberStore> FStore;
    TPortTableOptions FOptions;
    std::vector<std::string> FExtraPaths;
    std::map<int, std::string> FNumbers; // number -> identity
    bool FLoaded = false;
    std::vector<TSerialPortInfo> FPorts;
    std::map<std::string, Known> FKnownEntries; // by tty name
    std::map<std::string, Known> FKnownExtras;  // by path
    // What the last scan saw of the tty folder and found in it. The folder's stamp is trusted only
    // once it is older than the file system's clock step: a change in the same step looks alike.
    Stamp FTtyDir;
    bool FTtyDirSettled = false;
    std::vector<TtyEntry> FTtyEntries;
    Stamp FById;
    bool FScanned = false;
    bool FScannedWithNames = false;
    unsigned FScannedLanguage = 0;
    std::vector<Found> FFound;
};

// Whether the device path (or the device a link points at) is an RFCOMM Bluetooth serial link.
bool IsBluetoothDevicePath(const std::string& path);

// The program's table, remembering numbers in DefaultPortStoreFileName().
std::shared_ptr<TPortTable> DefaultPortTable();
// Replaces the program's table (tests, or a table with the user's extra paths).
void SetDefaultPortTable(std::shared_ptr<TPortTable> table);

// The serial ports present, "COM<n>" only, sorted by number, through the program's table.
std::vector<TSerialPortInfo> ListCommPorts(bool withNames = true);
// Whether "COM<n>" (any case) names a listed port.
bool CommPortNameExists(std::string_view portName);

} // namespace tesk
