#pragma once
// The core's UTF-8 strings as Qt text, and catalogue messages in the current language.
#include <QString>

#include <string>

#include "Services/Translation.h"

namespace tesk {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline QString Tr(const char* msgid) { return QString::fromStdString(Translate(msgid)); }

} // namespace tesk
