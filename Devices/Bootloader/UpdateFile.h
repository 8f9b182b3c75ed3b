#pragma once
// Firmware update files: the application image followed by a 31-byte trailer that names the
// target device, the bootloader the image is built for, the firmware version and its release
// time. The image is programmed in records of 36 bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

inline constexpr size_t kUpdateTrailerSize = 31;
inline constexpr size_t kUpdateRecordSize = 36;
// No controller or adapter holds a firmware image of 1 MiB: a larger file is refused before it is
// read, so a wrong file picked by mistake is never loaded whole into memory.
inline constexpr size_t kMaxUpdateImageSize = 1024 * 1024;
inline constexpr size_t kMaxUpdateFileSize = kMaxUpdateImageSize + kUpdateTrailerSize;

// The descriptor of one update file as the firmware page keeps it.
class TUpdateFile {
public:
    explicit TUpdateFile(std::string filePath) : FullPath(std::move(filePath)) {}

    std::string FullPath;
    int Device = 0;
    int Bootloader = 0;
    std::string ReleaseDate = "-";
    std::string Firmware = "0.0";
    std::string Info;
    bool Exists = false;
    bool Valid = false;
    // The whole file as the last check read it, when the file itself passed (size, trailer and
    // image length); null otherwise. An update programs these bytes, never the file as it is by
    // then.
    std::shared_ptr<const std::vector<uint8_t>> Contents;

    // The file name and the directory parts of FullPath.
    std::string Name() const;
    std::string Path() const;
};

// What the trailer says.
struct TUpdateTrailer {
    uint8_t Device = 0;
    uint8_t Bootloader = 0;
    uint8_t MainVersion = 0;  // high nibble major, low nibble minor
    uint8_t Release = 0;      // the release letter's character code
    uint8_t Revision = 0;
    std::string Time;         // "hh:mm:ss"
    std::string Date;         // "Oct 26 2020"
};

// Reads and checks the trailer of a whole file: size byte, header, check sum. Empty on success,
// else the error text the user is shown.
std::string ReadUpdateTrailer(std::span<const uint8_t> file, TUpdateTrailer& trailer);

// Whether the image can be programmed record by record: it is not empty, not larger than any
// device's firmware (kMaxUpdateFileSize), and a last partial record has enough trailer bytes
// behind it to be read whole (a tail of 1 to 4 bytes has not). Empty when it can, else the error
// text.
std::string CheckUpdateImageLength(size_t fileSize);

// Both checks of a whole file: ReadUpdateTrailer, then CheckUpdateImageLength.
std::string CheckUpdateFileContents(std::span<const uint8_t> file, TUpdateTrailer& trailer);

// A firmware version: major, minor, release letter (upper case) and revision.
struct TFirmwareVersion {
    int Major = 0;
    int Minor = 0;
    char Release = 0;
    int Revision = 0;
    auto operator<=>(const TFirmwareVersion&) const = default;
};

TFirmwareVersion FirmwareVersionOf(const TUpdateTrailer& trailer);
// "%d.%d%s r%d" as the trailer gives it (for example "4.0F r3").
std::string FirmwareVersionText(const TUpdateTrailer& trailer);
// Parses "4.0F r3" (the letter in either case); nothing for any other text.
std::optional<TFirmwareVersion> ParseFirmwareVersion(std::string_view text);

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data);
// The refusal of a file too large to be any device's firmware, naming the limit in KiB.
std::string UpdateFileTooLargeText();

} // namespace tesk
