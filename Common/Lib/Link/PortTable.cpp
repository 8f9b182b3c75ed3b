/*
 * Gives each serial device the system shows a lasting COM number and turns numbers back into
 * device paths. Scan lists the ttyS, ttyUSB, ttyACM and rfcomm entries of the sysfs tty class plus
 * the extra paths. It takes each device's by-id link as its identity and, on request, a friendly
 * name from the udev data or the USB strings in sysfs. It caches these findings against file
 * stamps, so an unchanged system costs little more than one folder listing. Refresh then matches
 * found devices to remembered numbers by identity, then by path, else the lowest unused number,
 * and saves every number not held by a pseudo-terminal through the store, which it loads on its
 * first call. Scan and Unchanged use state that FLock guards and are called only from Refresh,
 * which holds it.
 */
#include "Link/PortTable.h"

#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Services/IniFile.h"
#include "Services/Resources.h"
#include "Services/Translation.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tesk {

namespace fs = std::filesystem;

namespace {

// Yields the first line without trailing blanks, the newline and any carriage return included; a
// missing or unreadable file yields an empty string.
std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// substr clips to the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Pseudo-terminals come and go with their programs: their numbers are not worth remembering.
bool Transient(const std::string& identity) { return StartsWith(identity, "/dev/pts/"); }

// Skips an empty part so no stray space appears: ("", "X") gives "X".
std::string Joined(std::string a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + " " + b;
}

// "COM<n>" with n a decimal number, any case; 0 otherwise.
int ComNumber(std::string_view name) {
    // "COM" needs at least one digit after it; "COM0" also gives 0, the same as no match.
    if (name.size() < 4) return 0;
    for (size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    int number = 0;
    for (char c : name.substr(3)) {
        // The check before each multiplication keeps the int from overflowing: for "COM1234567"
        // the number is 123456 when the seventh digit arrives, which is over 100000, so the result
        // is 0.
        if (!std::isdigit(static_cast<unsigned char>(c)) || number > 100000) return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

constexpr const char* kPortsSection = "Ports";

} // namespace

// ---- TFilePortNumberStore

TFilePortNumberStore::TFilePortNumberStore(std::string fileName) : FFileName(std::move(fileName)) {}

// A failed load is only logged. A key is skipped when it is not COM<n> in 1..kHighestPortNumber or
// has an empty identity, and a number already filled by an earlier key keeps that key's identity.
std::map<int, std::string> TFilePortNumberStore::Load() {
    std::map<int, std::string> numbers;
    TIniFile ini;
    std::string error;
    if (!ini.LoadFromFile(FFileName, &error)) LogHistoryFrom("PortTable", error);
    for (const auto& key : ini.Keys(kPortsSection)) {
        int number = ComNumber(key);
        std::string identity = ini.ReadString(kPortsSection, key, {});
        if (number >= 1 && number <= kHighestPortNumber && !identity.empty() && !numbers.count(number))
            numbers[number] = identity;
    }
    return numbers;
}

// Every key of the section whose number is not in numbers is removed, malformed keys included
// (they parse to 0), before each number is written as "COM<n>".
void TFilePortNumberStore::Save(const std::map<int, std::string>& numbers) {
    std::error_code ec;
    fs::path file(FFileName);
    // A failed directory creation is only logged; the load or the save that follows then fails and
    // logs too.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec) LogHistoryFrom("PortTable", Format("Could not create %s: %s", {file.parent_path().string(), ec.message()}));
    // Other sections of the file stay: the program's INI file may hold this one too.
    TIniFile ini;
    std::string error;
    if (!ini.LoadFromFile(FFileName, &error)) {
        LogHistoryFrom("PortTable", error);
        return; // rewriting an unreadable file would lose what it holds
    }
    for (const auto& key : ini.Keys(kPortsSection))
        if (!numbers.count(ComNumber(key))) ini.DeleteKey(kPortsSection, key);
    for (const auto& [number, identity] : numbers) ini.WriteString(kPortsSection, Format("COM%d", {number}), identity);
    if (!ini.SaveToFile(FFileName, &error)) LogHistoryFrom("PortTable", error);
}

std::string DefaultPortStoreFileName() { return ProgramConfigDir(ProgramProductName()) + "ports.ini"; }

// For example "COM3 - /dev/ttyUSB0", with the friendly name in parentheses only when one is known.
std::string TSerialPortInfo::DisplayText() const {
    std::string text = Name + " - " + Path;
    if (!FriendlyName.empty()) text += " (" + FriendlyName + ")";
    return text;
}

// ---- TPortTable

TPortTable::TPortTable(std::shared_ptr<IPortNumberStore> store, TPortTableOptions options)
    : FStore(std::move(store)), FOptions(std::move(options)) {}

// Replaces the list; the next Refresh picks it up.
void TPortTable::SetExtraPaths(std::vector<std::string> paths) {
    std::lock_guard guard(FLock);
    FExtraPaths = std::move(paths);
}

// Duplicates are caught only as identical strings; a second name of the same device is collapsed
// later in Scan by its canonical path.
void TPortTable::AddExtraPath(const std::string& path) {
    std::lock_guard guard(FLock);
    if (std::find(FExtraPaths.begin(), FExtraPaths.end(), path) == FExtraPaths.end())
        FExtraPaths.push_back(path);
}

std::vector<std::string> TPortTable::ExtraPaths() const {
    std::lock_guard guard(FLock);
    return FExtraPaths;
}

// Compares canonical paths, so a link counts however its target is spelled; a relative target is
// taken from the link's folder. A missing by-id folder leaves the loop empty and gives an empty
// string.
std::string TPortTable::ByIdLinkOf(const std::string& path) const {
    std::error_code ec;
    fs::path target = fs::weakly_canonical(path, ec);
    if (ec) return {};
    for (const auto& link : fs::directory_iterator(FOptions.DevRoot + "/serial/by-id", ec)) {
        std::error_code linkEc;
        fs::path pointsTo = fs::read_symlink(link.path(), linkEc);
        if (linkEc) continue;
        if (pointsTo.is_relative()) pointsTo = link.path().parent_path() / pointsTo;
        if (fs::weakly_canonical(pointsTo, linkEc) == target && !linkEc) return link.path().string();
    }
    return {};
}

// Tries fixed text for rfcomm, then the udev database, then the USB strings in sysfs, then fixed
// text for ttyS; anything else gets an empty name.
std::string TPortTable::FriendlyNameOf(const std::string& ttyName) const {
    if (StartsWith(ttyName, "rfcomm")) return _("Bluetooth serial port");
    fs::path ttyDir = fs::path(FOptions.SysfsRoot) / "class" / "tty" / ttyName;

    // udev knows the names from its hardware database; prefer those.
    std::string dev = ReadFirstLine(ttyDir / "dev");
    if (!dev.empty()) {
        std::ifstream in(FOptions.UdevDataDir + "/c" + dev);
        std::map<std::string, std::string> props;
        std::string line;
        while (std::getline(in, line)) {
            if (!StartsWith(line, "E:")) continue;
            auto eq = line.find('=');
            // An "E:" line holds KEY=value: "E:ID_MODEL=USB_Serial" stores key ID_MODEL with value
            // USB_Serial, which the fallback below turns into "USB Serial".
            if (eq != std::string::npos) props[line.substr(2, eq - 2)] = line.substr(eq + 1);
        }
        auto prop = [&](const char* a, const char* b) {
            auto it = props.find(a);
            if (it != props.end() && !it->second.empty()) return it->second;
            it = props.find(b);
            if (it == props.end()) return std::string();
            std::string value = it->second;
            std::replace(value.begin(), value.end(), '_', ' ');
            return value;
        };
        std::string name = Joined(prop("ID_VENDOR_FROM_DATABASE", "ID_VENDOR"),
                                  prop("ID_MODEL_FROM_DATABASE", "ID_MODEL"));
        if (!name.empty()) return name;
    }

    // Otherwise the USB device's own strings, a few levels above the tty's device.
    std::error_code ec;
    fs::path root = fs::weakly_canonical(FOptions.SysfsRoot, ec);
    fs::path device = fs::weakly_canonical(ttyDir / "device", ec);
    if (!ec && fs::exists(device)) {
        // At most six folders are tried, going upward from the tty's device.
        for (int level = 0; level < 6 && !device.empty(); ++level) {
            if (fs::exists(device / "product")) {
                std::string name = Joined(ReadFirstLine(device / "manufacturer"), ReadFirstLine(device / "product"));
                if (!name.empty()) return name;
            }
            if (device == root || !device.has_parent_path() || device.parent_path() == device) break;
            device = device.parent_path();
            // Stops once the folder is the sysfs root or one of its ancestors.
            if (StartsWith(root.string(), device.string())) break; // never leave the sysfs tree
        }
    }
    if (StartsWith(ttyName, "ttyS")) return _("Serial port");
    return {};
}

// The name is checked first, then the resolved target's name, so a symlink to an rfcomm device
// also counts.
bool IsBluetoothDevicePath(const std::string& path) {
    if (StartsWith(fs::path(path).filename().string(), "rfcomm")) return true;
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(path, ec);
    return !ec && StartsWith(target.filename().string(), "rfcomm");
}

namespace {

// Empty on failure; an empty canonical path never matches another device in Scan's duplicate
// check.
std::string CanonicalOf(const std::string& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? std::string() : canonical.string();
}

bool BluetoothName(const std::string& path, const std::string& canonical) {
    return StartsWith(fs::path(path).filename().string(), "rfcomm") ||
           StartsWith(fs::path(canonical).filename().string(), "rfcomm");
}

} // namespace

namespace {

// Only these four prefixes count as serial ports; every other tty entry is left out.
bool SerialTtyName(std::string_view name) {
    return StartsWith(name, "ttyS") || StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM") ||
           StartsWith(name, "rfcomm");
}

// Nanoseconds of the wall clock, which file times follow.
long long WallNanos() {
    // The real-time clock is used because file times follow it; Scan compares the result with the
    // folder's modification time.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// File times move in steps of a clock tick (a few ms); a stamp this much older than now cannot
// be repeated by a later change.
constexpr long long kSettledNanos = 100'000'000;

} // namespace

// Inode and ctime change even when a file is replaced with the same size and mtime, so all four
// together detect a replacement.
TPortTable::Stamp TPortTable::StampOf(const struct stat& st) {
    const auto nanos = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    return Stamp{static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_size),
                 nanos(st.st_mtim), nanos(st.st_ctim)};
}

// A path that cannot be examined gives a default Stamp; follow false uses lstat, which stamps a
// symlink itself rather than its target.
TPortTable::Stamp TPortTable::StampOf(const std::string& path, bool follow) {
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return Stamp{};
    return StampOf(st);
}

// Whether the last scan's result may be returned as is. A folder still not settled at the last
// scan always forces a new scan. With names, each listed entry's udev file is stamped again and
// the language must be the same.
bool TPortTable::Unchanged(const Stamp& ttyDir, const std::vector<TtyEntry>& entries, const Stamp& byId,
                           bool withNames) const {
    if (!FScanned || !FTtyDirSettled || ttyDir != FTtyDir || entries != FTtyEntries || byId != FById ||
        withNames != FScannedWithNames || (withNames && FScannedLanguage != TranslationGeneration()))
        return false;
    if (withNames)
        for (const auto& [name, k] : FKnownEntries)
            if (k.Listed && !k.Dev.empty() && StampOf(FOptions.UdevDataDir + "/c" + k.Dev, true) != k.Udev) return false;
    size_t extras = 0;
    for (const auto& path : FExtraPaths) {
        if (path.empty()) continue;
        ++extras;
        const auto it = FKnownExtras.find(path);
        if (it == FKnownExtras.end() || StampOf(path, false) != it->second.Entry) return false;
    }
    // The count catches an extra path that was removed since the last scan.
    return extras == FKnownExtras.size();
}

std::vector<TPortTable::Found> TPortTable::Scan(bool withNames) {
    const Stamp byId = StampOf(FOptions.DevRoot + "/serial/by-id", true);
    // The folder is listed with the inodes the listing carries: nothing is looked up per entry.
    const std::string ttyDir = FOptions.SysfsRoot + "/class/tty";
    Stamp dirStamp;
    std::vector<TtyEntry> entries;
    // An unreadable folder leaves no entries and a default stamp, which is never settled, so each
    // later call scans again.
    if (DIR* dir = ::opendir(ttyDir.c_str())) {
        // The open folder's own stamp: no second walk of its path.
        if (struct stat st {}; ::fstat(::dirfd(dir), &st) == 0) dirStamp = StampOf(st);
        while (const dirent* e = ::readdir(dir))
            if (SerialTtyName(e->d_name)) entries.push_back(TtyEntry{e->d_name, static_cast<unsigned long long>(e->d_ino)});
        ::closedir(dir);
    }
    // The early return skips all per-entry work.
    if (Unchanged(dirStamp, entries, byId, withNames)) return FFound;
    // An entry's findings are kept while the folder and the entry's inode stay; a folder changed
    // in this clock step may hold a new entry on a reused inode.
    const bool keepEntries = FTtyDirSettled && dirStamp == FTtyDir;
    FTtyDir = dirStamp;
    // A folder changed 30 ms before now gives 30,000,000 ns, below 100,000,000, so it is not
    // settled: the next scan can neither return early nor keep entries.
    FTtyDirSettled = dirStamp != Stamp{} && WallNanos() - dirStamp.Modified >= kSettledNanos;
    FTtyEntries = entries;
    FById = byId;
    std::map<std::string, Known> present; // sorted by name
    for (const TtyEntry& entry : entries) {
        const std::string& name = entry.Name;
        const bool uart = StartsWith(name, "ttyS");
        const Stamp stamp{entry.Inode, 0, 0, 0};
        Known k;
        // Findings are reused only with a known inode (nonzero) that is unchanged.
        if (auto it = FKnownEntries.find(name);
            keepEntries && it != FKnownEntries.end() && entry.Inode != 0 && it->second.Entry == stamp)
            k = std::move(it->second);
        else {
            k.Entry = stamp;
            const fs::path folder = fs::path(ttyDir) / name;
            // The kernel makes ttyS0..31 whether or not the hardware is there; a real one has a
            // known UART type.
            const std::string type = uart ? ReadFirstLine(folder / "type") : std::string();
            k.Listed = !uart || (!type.empty() && type != "0");
            // Only listed entries get the device number that points to their udev file.
            if (k.Listed) k.Dev = ReadFirstLine(folder / "dev");
        }
        const std::string path = FOptions.DevRoot + "/" + name;
        // A by-id folder with a new stamp may hold a link for this device that was missing before,
        // so identity and canonical path are resolved again.
        if (k.Listed && (!k.Resolved || k.ById != byId)) {
            k.Identity = ByIdLinkOf(path);
            if (k.Identity.empty()) k.Identity = path;
            k.Canonical = CanonicalOf(path);
            k.ById = byId;
            k.Resolved = true;
        }
        const Stamp udev =
            k.Listed && withNames && !k.Dev.empty() ? StampOf(FOptions.UdevDataDir + "/c" + k.Dev, true) : Stamp{};
        // A name is computed again when the udev file or the translation changed.
        if (k.Listed && withNames && (!k.Named || k.Udev != udev || k.Language != TranslationGeneration())) {
            k.FriendlyName = FriendlyNameOf(name);
            k.Udev = udev;
            k.Language = TranslationGeneration();
            k.Named = true;
        }
        // present replaces the old map, so entries gone from the folder are forgotten.
        present[name] = std::move(k);
    }
    FKnownEntries = std::move(present);

    // The map keeps tty devices sorted by name; extra paths follow them in list order.
    std::vector<Found> found;
    std::vector<const std::string*> canonicals; // of the devices found
    for (const auto& [name, k] : FKnownEntries) {
        if (!k.Listed) continue;
        const std::string path = FOptions.DevRoot + "/" + name;
        found.push_back(Found{path, k.Identity, withNames ? k.FriendlyName : std::string(), false,
                              BluetoothName(path, k.Canonical)});
        // Pointers into FKnownEntries stay valid because that map is not changed again in this
        // call.
        canonicals.push_back(&k.Canonical);
    }
    // An extra path may be another name of a device found above (its by-id link, a udev
    // symlink): that device is listed once, under one number.
    std::map<std::string, Known> extras;
    for (const auto& path : FExtraPaths) {
        if (path.empty()) continue;
        const Stamp stamp = StampOf(path, false);
        Known k;
        // A cached extra is reused only when its path exists and its lstat stamp matches.
        if (auto it = FKnownExtras.find(path); it != FKnownExtras.end() && stamp != Stamp{} && it->second.Entry == stamp)
            k = it->second;
        else {
            k.Entry = stamp;
            k.Canonical = CanonicalOf(path);
        }
        bool known = false;
        for (size_t i = 0; i < canonicals.size() && !known; ++i)
            known = found[i].Path == path || (!canonicals[i]->empty() && *canonicals[i] == k.Canonical);
        if (!known) found.push_back(Found{path, path, {}, true, BluetoothName(path, k.Canonical)});
        extras[path] = std::move(k);
    }
    FKnownExtras = std::move(extras);
    FScanned = true;
    FScannedWithNames = withNames;
    FScannedLanguage = TranslationGeneration();
    // Stored so that the next unchanged scan can return it.
    FFound = found;
    return found;
}

std::vector<TSerialPortInfo> TPortTable::Refresh(bool withNames) {
    std::lock_guard guard(FLock);
    // The store is read once, on the first call; without a store the table starts empty and is
    // never saved.
    if (!FLoaded) {
        if (FStore) FNumbers = FStore->Load();
        FLoaded = true;
    }
    bool changed = false;
    std::vector<TSerialPortInfo> ports;
    std::set<int> taken;
    for (const auto& f : Scan(withNames)) {
        // The identity first: a plain path may have been remembered for another device that had
        // this name before.
        int number = 0;
        // With several numbers for one identity the last, so the highest, wins; the path match
        // below keeps the lowest.
        for (const auto& [n, identity] : FNumbers)
            if (identity == f.Identity) number = n;
        if (number == 0)
            for (const auto& [n, identity] : FNumbers)
                if (identity == f.Path && number == 0) number = n;
        // A number given out earlier in this call, or none found, means a new one: the lowest
        // number missing from FNumbers, so numbers of unplugged devices stay reserved. For
        // FNumbers {1, 2, 4} the new number is 3.
        if (number == 0 || taken.count(number)) {
            number = 0;
            for (int n = 1; n <= kHighestPortNumber && number == 0; ++n)
                if (!FNumbers.count(n)) number = n;
            if (number == 0) {
                LogHistoryFrom("PortTable", Format("No free port number for %s", {f.Path}));
                continue;
            }
            FNumbers[number] = f.Identity;
            // A pseudo-terminal keeps its number in memory only and triggers no save.
            changed = changed || !Transient(f.Identity);
        }
        taken.insert(number);
        ports.push_back(TSerialPortInfo{number, Format("COM%d", {number}), f.Path, f.FriendlyName, f.Identity, f.Extra,
                                        f.Bluetooth});
    }
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.Number < b.Number; });
    FPorts = ports;
    if (changed && FStore) {
        std::map<int, std::string> lasting;
        for (const auto& [n, identity] : FNumbers)
            if (!Transient(identity)) lasting[n] = identity;
        FStore->Save(lasting);
    }
    return ports;
}

std::vector<TSerialPortInfo> TPortTable::Ports() const {
    std::lock_guard guard(FLock);
    return FPorts;
}

// The lookup lambda releases FLock before Refresh takes it again, as the std::mutex is not
// re-entrant. An unknown number leads to one Refresh without names; failing that, the remembered
// identity is returned.
std::string TPortTable::PathOf(int number) {
    auto lookup = [&]() -> std::string {
        std::lock_guard guard(FLock);
        for (const auto& p : FPorts)
            if (p.Number == number) return p.Path;
        return {};
    };
    std::string path = lookup();
    if (!path.empty()) return path;
    Refresh(false);
    path = lookup();
    if (!path.empty()) return path;
    std::lock_guard guard(FLock);
    auto it = FNumbers.find(number);
    return it != FNumbers.end() ? it->second : std::string();
}

// Uses only the last refresh and the remembered identities; no scan is made, and 0 means not
// found.
int TPortTable::NumberOf(const std::string& path) {
    std::lock_guard guard(FLock);
    for (const auto& p : FPorts)
        if (p.Path == path || p.Identity == path) return p.Number;
    for (const auto& [n, identity] : FNumbers)
        if (identity == path) return n;
    return 0;
}

// ---- the program's table

namespace {

std::mutex& DefaultTableLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<TPortTable>& DefaultTableSlot() {
    static std::shared_ptr<TPortTable> table;
    return table;
}

} // namespace

// Built on first use over the file store; after SetDefaultPortTable(nullptr) the next call builds
// a new one.
std::shared_ptr<TPortTable> DefaultPortTable() {
    std::lock_guard guard(DefaultTableLock());
    auto& table = DefaultTableSlot();
    if (!table)
        table = std::make_shared<TPortTable>(std::make_shared<TFilePortNumberStore>(DefaultPortStoreFileName()));
    return table;
}

void SetDefaultPortTable(std::shared_ptr<TPortTable> table) {
    std::lock_guard guard(DefaultTableLock());
    DefaultTableSlot() = std::move(table);
}

// Scans on every call; Scan's cache keeps an unchanged system cheap.
std::vector<TSerialPortInfo> ListCommPorts(bool withNames) { return DefaultPortTable()->Refresh(withNames); }

// True only for a number whose device is present now; a remembered number whose device is gone is
// false.
bool CommPortNameExists(std::string_view portName) {
    int number = ComNumber(portName);
    if (number == 0) return false;
    for (const auto& p : DefaultPortTable()->Refresh(false))
        if (p.Number == number) return true;
    return false;
}

} // namespace tesk
