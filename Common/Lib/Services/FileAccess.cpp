#include "Services/FileAccess.h"

#include "Services/Format.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tesk {

namespace {

namespace fs = std::filesystem;

std::string ErrnoText(const char* what, const std::string& file, int error) {
    return Format("%s %s: %s", {what, file, std::strerror(error)});
}

bool WriteAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

TFileRead ReadFileBytes(const std::string& fileName, size_t maxBytes, std::string& bytes, std::string& error) {
    bytes.clear();
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A path through a plain file names no file either.
        if (errno == ENOENT || errno == ENOTDIR) return TFileRead::Missing;
        error = ErrnoText("Cannot open", fileName, errno);
        return TFileRead::Failed;
    }
    struct stat info {};
    TFileRead result = TFileRead::Ok;
    auto fail = [&](std::string text) {
        error = std::move(text);
        result = TFileRead::Failed;
    };
    if (::fstat(fd, &info) != 0)
        fail(ErrnoText("Cannot read", fileName, errno));
    else if (S_ISDIR(info.st_mode))
        fail(ErrnoText("Cannot open", fileName, EISDIR));
    else if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > maxBytes)
        fail(Format("%s is too large: %d MB, at most %d MB", {fileName, static_cast<int>(info.st_size >> 20),
                                                                static_cast<int>(maxBytes >> 20)}));
    if (result == TFileRead::Ok && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[1 << 16];
    while (result == TFileRead::Ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(ErrnoText("Cannot read", fileName, errno));
        } else if (n == 0) {
            break;
        } else if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            // A file that grows while it is read, or a device without a size.
            fail(Format("%s is too large: more than %d MB", {fileName, static_cast<int>(maxBytes >> 20)}));
        } else {
            bytes.append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (result != TFileRead::Ok) bytes.clear();
    return result;
}

std::string ReadOnlyFileText(const std::string& fileName) { return Format("%s is read-only", {fileName}); }

bool ReplaceFileContents(const std::string& fileName, std::string_view data, std::string& error) {
    std::string reason;
    auto fail = [&reason](std::string text) {
        if (reason.empty()) reason = std::move(text);
        return false;
    };
    // Through a link the file it leads to is replaced, not the link.
    std::error_code ec;
    std::string target = fs::is_symlink(fileName, ec) ? fs::weakly_canonical(fileName, ec).string() : fileName;
    if (target.empty()) target = fileName;
    mode_t mode = 0644;
    struct stat old {};
    bool ok = true;
    if (::stat(target.c_str(), &old) == 0) {
        // Renaming would replace a read-only file even where writing it is refused.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ok = fail(ReadOnlyFileText(fileName));
        else if (S_ISDIR(old.st_mode)) ok = fail(ErrnoText("Cannot replace", fileName, EISDIR));
        mode = old.st_mode & 07777;
    }
    std::string temp = target + ".XXXXXX";
    int fd = ok ? ::mkstemp(temp.data()) : -1;
    if (ok && fd < 0) ok = fail(ErrnoText("Cannot create a temporary file for", fileName, errno));
    if (fd >= 0) {
        if (!WriteAll(fd, data)) ok = fail(ErrnoText("Cannot write", temp, errno));
        if (ok && ::fchmod(fd, mode) != 0) ok = fail(ErrnoText("Cannot set the permissions of", temp, errno));
        if (ok && ::fsync(fd) != 0) ok = fail(ErrnoText("Cannot write", temp, errno));
        if (::close(fd) != 0 && ok) ok = fail(ErrnoText("Cannot write", temp, errno));
        if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = fail(ErrnoText("Cannot replace", fileName, errno));
        if (!ok) ::unlink(temp.c_str());
    }
    if (!ok) error = reason;
    return ok;
}

} // namespace tesk
