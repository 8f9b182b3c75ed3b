#pragma once
// Applies evaluated release gates to the controls a page names.
#include <vector>

#include "Widgets/core/ReleaseGate.h"

class QWidget;

namespace tesk {

// Each state goes to root itself or the child of root with its object name; a name that is not
// found is passed over, so a page variant without the control needs no table of its own.
void ApplyReleaseGates(QWidget* root, const std::vector<TReleaseGateState>& states);

} // namespace tesk
