#pragma once
// The execution history: a ring of the last 500 lines that any thread may log to and the
// crash report appends.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

inline constexpr size_t kExecutionHistorySize = 500;

// Stores one line in the ring, overwriting the oldest when full.
void LogHistory(std::string_view line);
// "{tag (thread id)} text".
void LogHistoryFrom(std::string_view tag, std::string_view text);
// The same with the text given in pieces, joined in the ring's own slot (no string built).
void LogHistoryFrom(std::string_view tag, std::initializer_list<std::string_view> pieces);
// "{tag yyyy-mm-dd hh:nn:ss.zzz (thread id)} text".
void LogHistoryTimedFrom(std::string_view tag, std::string_view text);
// Called with every line stored from then on, outside the ring's lock; nullptr removes it. The
// tests watch with it for lines that no run may write.
using THistoryWatch = void (*)(std::string_view line);
void SetHistoryWatch(THistoryWatch watch);
// The lines from the oldest to the newest, empty slots skipped.
std::vector<std::string> HistoryLines();
// Empties the ring (tests only).
void ClearHistory();

// The numeric id of the calling thread as the history and the port log show it.
long CurrentThreadId();
// Local time as "yyyy-mm-dd hh:nn:ss.zzz".
std::string NowTimeStamp();

} // namespace tesk
