#pragma once
// Update files as their checks read them, read once: a file is read again only when its size,
// modification time or place on disk changed since, so the update page, which looks at its folder
// each time it is shown, does not read the same files again and again. Files too large to be any
// device's firmware are refused before they are read. Any thread may use a store.
#include "Bootloader/UpdateFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesk {

// What reading an update file gave.
struct TUpdateFileRead {
    bool Exists = false;     // a regular file
    bool BytesRead = false;  // its bytes were read (a file refused for its size is not)
    bool HasTrailer = false; // the trailer was read and passed its checks
    TUpdateTrailer Trailer;
    // Why the file cannot be programmed; empty when it can (then Contents holds the whole file).
    std::string Error;
    std::shared_ptr<const std::vector<uint8_t>> Contents;
};

// Reads and checks one file: its size against kMaxUpdateFileSize first, then ReadUpdateTrailer and
// CheckUpdateImageLength, with the texts the user is shown.
TUpdateFileRead ReadUpdateFile(const std::string& path);

class TUpdateFileStore {
public:
    // The file as ReadUpdateFile gives it, from the store while the file is unchanged.
    TUpdateFileRead Read(const std::string& path);
    // How many times a file was read from the disk (a measure for tests).
    uint64_t DiskReads() const;

    // The names of the folder's files that match mask ("*.uqa": "*" any text, "?" one
    // character, letters in either case), unsorted. No folder: none.
    static std::vector<std::string> List(const std::string& folder, const std::string& mask);

private:
    struct TStamp {
        bool Valid = false;
        uint64_t Device = 0, Inode = 0, Size = 0;
        int64_t ModifiedNs = 0;
        bool operator==(const TStamp&) const = default;
    };
    static TStamp StampOf(const std::string& path);
    struct TEntry {
        TStamp Stamp;
        TUpdateFileRead Read;
    };

    mutable std::mutex FLock;
    std::map<std::string, TEntry> FEntries; // guarded by FLock
    uint64_t FDiskReads = 0;                // guarded by FLock
};

} // namespace tesk
