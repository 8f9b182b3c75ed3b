/*
 * Reads and replaces files through POSIX descriptors, so each failure becomes text in an error
 * string instead of an exception. ReadFileBytes checks the size with fstat before reading, then
 * again while it appends 64 KiB chunks. TFileReplacement follows a link to its target and refuses
 * read-only or directory targets. It writes into a mkstemp file beside the target, and Commit
 * applies the old mode, syncs, closes and renames. The destructor removes the temporary file when
 * Commit was never reached, and ReplaceFileContents chains these steps.
 */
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

// write may store fewer bytes than asked, so the loop continues from the last position. EINTR
// retries, and a zero return is given errno EIO so the caller's text names a failure.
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
    // Each later step runs only while result is still Ok. A 3 MB file with maxBytes of 2 MB fails
    // before any read, and the shifts by 20 report it as 3 MB and 2 MB.
    if (::fstat(fd, &info) != 0)
        fail(ErrnoText("Cannot read", fileName, errno));
    else if (S_ISDIR(info.st_mode))
        fail(ErrnoText("Cannot open", fileName, EISDIR));
    else if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > maxBytes)
        fail(Format("%s is too large: %d MB, at most %d MB", {fileName, static_cast<int>(info.st_size >> 20),
                                                                static_cast<int>(maxBytes >> 20)}));
    // Only a known positive size is reserved; a size of 0 still reads until end of file.
    if (result == TFileRead::Ok && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[1 << 16];
    // Ends on end of file (break) or on the first fail, which sets result.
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
    // After any failure the caller gets no partial contents.
    if (result != TFileRead::Ok) bytes.clear();
    return result;
}

std::string ReadOnlyFileText(const std::string& fileName) { return Format("%s is read-only", {fileName}); }

TFileReplacement::TFileReplacement(const std::string& fileName) : FFileName(fileName) {
    // Through a link the file it leads to is replaced, not the link.
    std::error_code ec;
    FTarget = fs::is_symlink(fileName, ec) ? fs::weakly_canonical(fileName, ec).string() : fileName;
    // weakly_canonical resolves every link in the path; when it reports an error it gives an empty
    // path, and the named path is used then.
    if (FTarget.empty()) FTarget = fileName;
    struct stat old {};
    if (::stat(FTarget.c_str(), &old) == 0) {
        // Renaming would replace a read-only file even where writing it is refused.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            Fail(ReadOnlyFileText(fileName));
            return;
        }
        if (S_ISDIR(old.st_mode)) {
            Fail(ErrnoText("Cannot replace", fileName, EISDIR));
            return;
        }
        // Only the permission bits are kept for Commit's fchmod; a target that does not exist yet
        // keeps the header's default 0644.
        FMode = old.st_mode & 07777;
    }
    FTemp = FTarget + ".XXXXXX";
    // mkstemp replaces the six X characters in FTemp itself and opens the new file exclusively.
    FFd = ::mkstemp(FTemp.data());
    if (FFd < 0) Fail(ErrnoText("Cannot create a temporary file for", fileName, errno));
}

TFileReplacement::~TFileReplacement() {
    // Not committed: the old file stays, and the partial one goes.
    if (FFd >= 0) {
        ::close(FFd);
        ::unlink(FTemp.c_str());
    }
}

bool TFileReplacement::Fail(std::string reason) {
    // Only the first reason is kept; later failures return false without overwriting it.
    if (FError.empty()) FError = std::move(reason);
    return false;
}

bool TFileReplacement::Write(std::string_view data) {
    if (!Ok()) return false;
    if (!WriteAll(FFd, data)) return Fail(ErrnoText("Cannot write", FTemp, errno));
    return true;
}

bool TFileReplacement::Commit() {
    // mkstemp creates the file with owner-only permissions, so the old mode (or 0644) is applied
    // before the rename makes it visible.
    if (Ok() && ::fchmod(FFd, static_cast<mode_t>(FMode)) != 0) Fail(ErrnoText("Cannot set the permissions of", FTemp, errno));
    if (Ok() && ::fsync(FFd) != 0) Fail(ErrnoText("Cannot write", FTemp, errno));
    if (FFd >= 0) {
        if (::close(FFd) != 0) Fail(ErrnoText("Cannot write", FTemp, errno));
        // Cleared before the rename so the destructor neither closes the descriptor again nor
        // removes a file that was already renamed.
        FFd = -1;
        if (Ok() && ::rename(FTemp.c_str(), FTarget.c_str()) != 0) Fail(ErrnoText("Cannot replace", FFileName, errno));
        if (!Ok()) ::unlink(FTemp.c_str());
    }
    return Ok();
}

bool ReplaceFileContents(const std::string& fileName, std::string_view data, std::string& error) {
    TFileReplacement file(fileName);
    // A failed Write is recorded in the object, so Commit returns false with that first reason and
    // never renames.
    file.Write(data);
    if (file.Commit()) return true;
    error = file.Error();
    return false;
}

} // namespace tesk
