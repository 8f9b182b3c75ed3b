#pragma once
// The linear corrections control: the five correction rows (Tgas, Tred, Pcol, Rpm, Psys). The
// form itself is never shown: each hosting page takes the rows it needs (the map page Pcol and
// Rpm, the corrections page Tgas, Tred and Psys) into its own layout; every page has its own
// control. It knows no variables; the page's binding (Pages/CorrectionsBinding) fills the rows.
#include <QWidget>
#include <array>
#include <functional>

#include "Widgets/core/LinearCorrections.h"

namespace tesk {

class TCorrectionRow;

class TCtlCorrections : public QWidget {
    Q_OBJECT
public:
    explicit TCtlCorrections(QWidget* parent = nullptr);

    // The row panel (PnlTgasCorr, ...) a page moves into its layout.
    TCorrectionRow* Row(TCorrectionCurve curve) const { return FRows[static_cast<size_t>(curve)]; }

    // The hosting pages call these when they become active: no column counts as being edited.
    void ResetEditingCells_Tgas_Tred();
    void ResetEditingCells_Pcol_Rpm();

    // Test seam for the rows' and the buttons' beeps; QApplication::beep otherwise.
    void SetBeep(std::function<void()> beep);
    void DoBeep() const;

private:
    std::array<TCorrectionRow*, 5> FRows{};
    std::function<void()> FBeep;
};

} // namespace tesk
