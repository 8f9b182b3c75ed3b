/*
 * Tells which ribbon controls stack as small ones: check boxes, labels, combo boxes and edits
 * always; buttons only when marked SmallButton.
 */
#include "Widgets/core/RibbonLayout.h"

namespace tesk {

bool IsSmallRibbonControl(const TRibbonControl& control) {
    using K = TRibbonControlKind;
    switch (control.Kind) {
    case K::CheckBox:
    case K::Label:
    case K::ComboBox:
    case K::Edit: return true;
    case K::Button:
    case K::CheckButton:
    case K::DropDown: return control.SmallButton;
    }
    return false;
}

} // namespace tesk
