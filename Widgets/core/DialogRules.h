#pragma once
// The rules of the settings choice dialog and the catalogue picture popup.
#include <string>
#include <vector>

namespace tesk {

// The caption of an option "key|caption": the text after the first "|", else the whole text.
std::string ConfigOptionCaption(const std::string& option);
// How many option buttons show: the smaller of options and buttons. Throws std::runtime_error
// when that is none.
int ConfigOptionButtonCount(int optionCount, int buttonCount);

// The picture name part of a catalogue item: "_" and the name with blanks and "/" as "_"; empty
// for an empty name (no picture).
std::string PictureNamePart(const std::string& itemName);
inline constexpr const char* kNoPictureNamePart = "NO";

// The popup's title: the item name alone, or "prefix: name" (no second colon when the prefix
// ends with one); the prefix alone when there is no item name.
std::string PicturePopupTitle(const std::string& prefix, const std::string& translatedName);

} // namespace tesk
