#pragma once
// Reads the string values of a program's version block. Linux program files carry none: the
// running program's block is the one compiled in (ProgramVersionInfo); any other file has none.
#include <string>

namespace tesk {

class TVersionInfo {
public:
    // The file to read; empty means the running program.
    std::string ExeName;

    // Fills the values from the file's version block; a file without one changes nothing. A
    // value the block does not hold reads as empty.
    void Execute();

    std::string CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTradeMarks,
        OriginalFilename, ProductName, ProductVersion, Comments, PrivateBuild, SpecialBuild;
};

} // namespace tesk
