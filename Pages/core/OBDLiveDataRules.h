#pragma once
// The OBD live data page's rules: the table of its values (display, PID, check box, lock while
// the adaptation is on), which row a changed variable belongs to, the state of a row's "Read from
// OBD" box, the display fitting and the extra values' availability text.
#include <span>
#include <string>
#include <vector>

namespace tesk {

class TModuleOBD;

struct TOBDLiveRow {
    const char* variable;  // the value shown ("OBDStFtB1")
    const char* companion; // a second value on the same box (a UEGO ratio, bank 2's fuel status), or ""
    const char* shortName; // display DgDOBD<shortName>, box ChBOBD<shortName>
    const char* caption;
    const char* unit;
    int pid;
    bool locked;       // the adaptation needs it polled
    bool inDictionary; // its box is handed to the recorder's values panel
    const char* box;   // check box object name
    const char* hint = ""; // the caption's full wording where the caption is shortened, or "" (the caption)
};

// The 26 values with their own box, then the fuel system status row (one box, two labels).
std::span<const TOBDLiveRow> OBDLiveRows();
// Every row on the box of a PID (a UEGO value and its ratio share one row; the fuel status row
// shows two labels).
std::vector<const TOBDLiveRow*> OBDLiveRowsOfPid(int pid);

struct TOBDLiveBoxState {
    bool visible = false;
    bool enabled = false;
    bool checked = false;
};
// Visible when the car supports the PID and OBD is connected; a locked row cannot change while
// the adaptation is on.
TOBDLiveBoxState OBDLiveBoxState(const TOBDLiveRow& row, bool supported, bool connected, bool allowed,
                                 bool adaptationOn);

// The extra values ("Fuel Pressure" ...) in drop-down order, as row variables.
std::span<const char* const> OBDExtraLiveDataVariables();
// The UEGO type toggles between current (0) and voltage (1).
int OBDNextUegoType(int type);

// A "Read from OBD" click: the allow bit goes to the device at once. When the device does not
// take it, both states get the bit back as it was, so the box does not claim a poll that the
// device never started. Whether the device took it.
bool OBDWriteAllow(TModuleOBD& obd, int pid, bool allowed);

} // namespace tesk
