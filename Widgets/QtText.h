#pragma once
// The core's UTF-8 strings as Qt text, and catalogue messages in the current language.
#include <QString>

#include <optional>
#include <string>

#include "Services/Translation.h"

namespace tesk {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline QString Tr(const char* msgid) { return QString::fromStdString(Translate(msgid)); }
// A core text whose lines break with "\r\n", as Qt shows it (with "\n").
inline QString QLines(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The boolean property that marks a control shortening its own text on purpose (an ellipsis):
// the program's walk takes such a text as meant to be cut.
inline constexpr char kElidesTextProperty[] = "elidesText";

// The text a label or display was last given by its only writer: a redraw that brings the same
// text neither converts nor writes it again.
class TWrittenText {
public:
    template <class Target>
    void Write(Target* target, const std::string& text) {
        if (!target || FWritten == text) return;
        target->setText(Q(text));
        FWritten = text;
    }

private:
    std::optional<std::string> FWritten;
};

} // namespace tesk
