#pragma once
// Naming and selection rules of the notebook's pages.
#include <string>
#include <vector>

namespace tesk {

// "Page" and the smallest number from 0 on that none of the taken names bears.
std::string NextPageName(const std::vector<std::string>& takenNames);
// Whether selecting index changes the shown page: it must lie in the list and differ.
bool PageIndexChanges(int index, int current, int count);
// Index of the first of the captions equal to caption; -1 when none.
int PageIndexOfCaption(const std::vector<std::string>& captions, const std::string& caption);
// A page's place when moved to index: clamped into the list.
int ClampPageIndex(int index, int count);

} // namespace tesk
