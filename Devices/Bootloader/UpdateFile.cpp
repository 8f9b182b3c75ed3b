/*
 * Checks firmware update files. ReadUpdateTrailer takes the trailer from the file's end and checks
 * its size byte, header and check sum before copying out its fields. CheckUpdateImageLength checks
 * that the image ahead of the trailer splits into records the device can be sent.
 * CheckUpdateFileContents runs both in that order, and the version helpers turn the trailer's
 * packed version into a comparable value or a text.
 */
#include "Bootloader/UpdateFile.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Services/Conversions.h"
#include "Link/Crc16.h"
#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

namespace {

// Trailer layout: "###" at 0 to 2, then device, bootloader, version, release and revision at 3 to
// 7, the time at 8 to 15, the date at 17 to 27, the check sum at 29 and the size byte at 30.
constexpr size_t kTrailerCheckSum = 29;
constexpr size_t kTrailerSizeByte = 30;
constexpr size_t kTrailerText = 8;

// Reads the digits at pos into value; false when there are none.
bool ReadNumber(std::string_view text, size_t& pos, int& value)
{
    // Six digits at most; any further digits stay at pos for the caller to refuse.
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < 6)
        value = value * 10 + (text[pos++] - '0');
    return pos > start;
}

} // namespace

std::string TUpdateFile::Name() const { return std::filesystem::path(FullPath).filename().string(); }

std::string TUpdateFile::Path() const { return std::filesystem::path(FullPath).parent_path().string(); }

std::string ReadUpdateTrailer(std::span<const uint8_t> file, TUpdateTrailer& trailer)
{
    if (file.size() < kUpdateTrailerSize) return _("Update file error: problem reading info section");
    // The size byte holds the file's length modulo 256: a 1000-byte file carries 232.
    const auto t = file.subspan(file.size() - kUpdateTrailerSize);
    // The size is checked first: a cut or extended file is reported as such, whatever its header.
    if (t[kTrailerSizeByte] != static_cast<uint8_t>(file.size()))
        return "Update file error: wrong file format or file corrupted";
    // Sum8 of bytes 3 to 28 must equal byte 29. trailer is written only after every check has
    // passed, so on any failure it is left as it was.
    if (t[0] != '#' || t[1] != '#' || t[2] != '#') return _("Update file error: incorrect info section header");
    if (Sum8(t.subspan(3, kTrailerCheckSum - 3)) != t[kTrailerCheckSum])
        return _("Update file error: incorrect info section CRC");

    trailer.Device = t[3];
    trailer.Bootloader = t[4];
    trailer.MainVersion = t[5];
    trailer.Release = t[6];
    trailer.Revision = t[7];
    trailer.Time.assign(t.begin() + kTrailerText, t.begin() + kTrailerText + 8);
    trailer.Date.assign(t.begin() + kTrailerText + 9, t.begin() + kTrailerText + 20);
    return {};
}

std::string CheckUpdateImageLength(size_t fileSize)
{
    if (fileSize <= kUpdateTrailerSize) return _("Update file error: the file holds no firmware image");
    if (fileSize > kMaxUpdateFileSize) return UpdateFileTooLargeText();
    // Example: a 106-byte file leaves a 75-byte image, which is two records and a tail of 3. That
    // last record would need 33 bytes past the image, and the trailer holds only 31, so the file
    // is refused. A tail of 5 bytes or more reads its record on into the trailer.
    const size_t tail = (fileSize - kUpdateTrailerSize) % kUpdateRecordSize;
    if (tail > 0 && tail + kUpdateTrailerSize < kUpdateRecordSize)
        return _("Update file error: the firmware image ends with an incomplete record");
    return {};
}

std::string CheckUpdateFileContents(std::span<const uint8_t> file, TUpdateTrailer& trailer)
{
    if (std::string failure = ReadUpdateTrailer(file, trailer); !failure.empty()) return failure;
    return CheckUpdateImageLength(file.size());
}

TFirmwareVersion FirmwareVersionOf(const TUpdateTrailer& trailer)
{
    // 0x40 gives major 4 and minor 0. The letter is upper-cased, so a trailer's "f" compares equal
    // to a parsed "F".
    return {trailer.MainVersion >> 4, trailer.MainVersion & 0x0F,
            static_cast<char>(std::toupper(trailer.Release)), trailer.Revision};
}

std::string FirmwareVersionText(const TUpdateTrailer& trailer)
{
    return Format("%d.%d%s r%d", {trailer.MainVersion >> 4, trailer.MainVersion & 0x0F,
                                  std::string(1, static_cast<char>(trailer.Release)), trailer.Revision});
}

std::optional<TFirmwareVersion> ParseFirmwareVersion(std::string_view text)
{
    TFirmwareVersion v;
    size_t pos = 0;
    // For "4.0F r3": 4 comes before the dot, then minor 0, then any one character as the letter,
    // then " r", then revision 3, which must end the text.
    if (!ReadNumber(text, pos, v.Major) || pos >= text.size() || text[pos++] != '.') return std::nullopt;
    if (!ReadNumber(text, pos, v.Minor) || pos >= text.size()) return std::nullopt;
    v.Release = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos++])));
    if (text.substr(pos, 2) != " r") return std::nullopt;
    pos += 2;
    if (!ReadNumber(text, pos, v.Revision) || pos != text.size()) return std::nullopt;
    return v;
}

std::string UpdateFileTooLargeText()
{
    return Format(_("Update file error: the file is larger than the firmware of any device (%d KiB at most)"),
                  {static_cast<int>(kMaxUpdateImageSize / 1024)});
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // A folder opens, and its first read throws: that is a file that cannot be read.
    try {
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        data.clear();
        return false;
    }
    return !in.bad();
}

} // namespace tesk
