#pragma once
// Translation of an English message id that has a meaning of its own in a context (gettext's
// msgctxt), for a word that reads differently elsewhere ("Idle": the engine's, an OBD link's).
#include <string>

namespace tesk {

// Without a catalogue entry for the context, the English text.
std::string TranslateContext(const char* context, const char* msgid);

} // namespace tesk
