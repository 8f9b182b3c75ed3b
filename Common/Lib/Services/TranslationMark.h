#pragma once
// Marks a text that is translated later, where it is shown (a table's entry, a text handed to a
// helper that translates it): it stays English here, and the catalogue check extracts it.

constexpr const char* N_(const char* msgid) { return msgid; }
