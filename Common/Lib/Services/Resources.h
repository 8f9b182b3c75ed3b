#pragma once
// Where the program finds its own data (the resource folder beside the program file), and the
// scrambler of the external code-list files kept there.
#include <cstdint>
#include <span>
#include <string>

namespace tesk {

// The folder of the running program file, with a trailing "/".
std::string ExecutableDir();
// The running program file's name without its folder.
std::string ExecutableName();
// The user's folders for settings and for data: $XDG_CONFIG_HOME and $XDG_DATA_HOME, or
// ~/.config and ~/.local/share when those are unset or not absolute; no trailing "/".
std::string UserConfigHome();
std::string UserDataHome();
// The folder of the program's own settings files (its INI file, the port numbers):
// UserConfigHome(), "/", the product name and "/".
std::string ProgramConfigDir(const std::string& productName);
// The program's folder followed by "Resource/".
std::string AppRelativeResourcesDir();
// The resource folder, "_", then the file name: the naming of the pictures kept there.
std::string AppRelativeResourcePath(const std::string& fileName);
// The picture file of a language ("" for the language-neutral one): resource folder, "_",
// language code, "_", name part and extension.
std::string LangImagePath(const std::string& languageCode, const std::string& fileNamePart,
                          const std::string& fileExt);

// The program's byte scrambler of external data files: every byte is combined by exclusive-or
// with a mask byte that depends only on its position within its 1024-byte block, so applying
// it twice restores the content. Must match the files shipped with the program.
void CryptStream(std::span<uint8_t> data);
void CryptStream(std::string& data);

} // namespace tesk
