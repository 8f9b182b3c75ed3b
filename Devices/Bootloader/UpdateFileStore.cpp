/*
 * Reads update files from disk and keeps each result by path, together with a stamp of the file's
 * device, inode, size and modification time. Read returns the kept result while the file's current
 * stamp still matches. Otherwise it reads through ReadUpdateFile outside the lock, and keeps the
 * new result only if the stamp taken after the read equals the one taken before. List gives the
 * regular files of a folder whose names match a mask.
 */
#include "Bootloader/UpdateFileStore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <string_view>

#include "Services/Translation.h"

namespace tesk {

namespace {

// "*" any text, "?" one character; letters in either case, as file dialogs match.
bool MatchesFileMask(std::string_view name, std::string_view mask)
{
    // Wildcard match with one backtrack point: the last "*" seen and the name position where it
    // began. On a mismatch, that star swallows one more name character and matching resumes after
    // it. Example: for "fw.UQA" against "*.uqa", the dot is tried at 'f' and at 'w', matches at
    // '.', and then 'U' matches 'u' and so on.
    size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && same(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Trailing stars match an empty rest of the name; after that, the whole mask must have been
    // used.
    return m == mask.size();
}

} // namespace

TUpdateFileRead ReadUpdateFile(const std::string& path)
{
    TUpdateFileRead result;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.Error = _("file not found");
        return result;
    }
    result.Exists = true;
    // Refused by its size alone: a file of hundreds of megabytes is never read to find that out.
    if (static_cast<uint64_t>(info.st_size) > kMaxUpdateFileSize) {
        result.Error = UpdateFileTooLargeText();
        return result;
    }
    std::vector<uint8_t> data;
    // This is set before the read, so a read that fails also counts among the store's disk reads.
    result.BytesRead = true;
    if (!ReadWholeFile(path, data)) {
        result.Error = _("Update file error: problem reading info section");
        return result;
    }
    if (std::string failure = ReadUpdateTrailer(data, result.Trailer); !failure.empty()) {
        result.Error = failure;
        return result;
    }
    result.HasTrailer = true;
    // The file may have grown since it was measured.
    if (std::string failure = CheckUpdateImageLength(data.size()); !failure.empty()) {
        result.Error = failure;
        return result;
    }
    // The vector is moved into a const shared buffer, which the kept entry and every result
    // returned from it share.
    result.Contents = std::make_shared<const std::vector<uint8_t>>(std::move(data));
    return result;
}

TUpdateFileStore::TStamp TUpdateFileStore::StampOf(const std::string& path)
{
    struct stat info {};
    TStamp stamp;
    // A missing path or a folder gives an invalid stamp, which Read never keeps.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return stamp;
    stamp.Valid = true;
    stamp.Device = static_cast<uint64_t>(info.st_dev);
    stamp.Inode = static_cast<uint64_t>(info.st_ino);
    stamp.Size = static_cast<uint64_t>(info.st_size);
    stamp.ModifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

TUpdateFileRead TUpdateFileStore::Read(const std::string& path)
{
    const TStamp before = StampOf(path);
    {
        std::lock_guard lock(FLock);
        // A file gone from the disk drops its entry.
        if (!before.Valid) {
            FEntries.erase(path);
        } else if (auto it = FEntries.find(path); it != FEntries.end() && it->second.Stamp == before) {
            return it->second.Read;
        }
    }
    // Read outside the lock: another file's check need not wait for this one.
    TUpdateFileRead read = ReadUpdateFile(path);
    const TStamp after = StampOf(path);
    std::lock_guard lock(FLock);
    if (read.BytesRead) ++FDiskReads;
    // A file that changed while it was read is read again next time.
    if (after.Valid && after == before)
        FEntries[path] = TEntry{after, read};
    else
        FEntries.erase(path);
    return read;
}

uint64_t TUpdateFileStore::DiskReads() const
{
    std::lock_guard lock(FLock);
    return FDiskReads;
}

std::vector<std::string> TUpdateFileStore::List(const std::string& folder, const std::string& mask)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !MatchesFileMask(name, mask)) continue;
        struct stat info {};
        const std::string path = folder + "/" + name;
        // stat follows links, so a link to a regular file is listed too; folders and other kinds
        // of entry are skipped.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace tesk
