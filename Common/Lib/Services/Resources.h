#pragma once
// Where the program finds its own data (the resource folder beside the program file), and the
// scrambler of the external code-list files kept there.
#include <cstdint>
#include <span>
#include <string>

namespace tesk {

// The folder of the running program file, with a trailing "/".
std::string ExecutableDir();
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
