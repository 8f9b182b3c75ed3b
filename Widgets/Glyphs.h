#pragma once
// The program's own small button glyphs, drawn here rather than carried as picture files.
#include <QIcon>
#include <QPixmap>

namespace tesk {

// The "modified" mark of a Read/Write button: a red dot with a white exclamation mark.
QIcon ModifiedGlyph();

// The edit button glyphs by style name: "bsEllipsis", "bsCombo", "bsForm", "bsCalendar" (any
// case); a null pixmap for another name.
QPixmap EditButtonGlyph(const QString& styleName);

} // namespace tesk
