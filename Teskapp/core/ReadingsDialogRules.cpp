/*
 * Implements the readings dialog's layout, scale, status and gating rules as functions of plain
 * numbers and flags. The exception is VariableColorOr, which reads a live variable under the
 * shared variables lock. Nothing here keeps state between calls.
 */
#include "Teskapp/core/ReadingsDialogRules.h"

#include "Model/Variables.h"
#include "Services/Format.h"
#include "Services/Translation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tesk {

TBarRowPlace BarRowPlace(int row, int cylinders, int containerHeight) {
    // Rows past the active cylinder count, or outside 1 to 8, return the default place, which is
    // invisible.
    if (row < 1 || row > kReadingsRowCount || cylinders <= 0 || row > cylinders) return {};
    // Below one pixel per row the rows overlap at one pixel each rather than vanish.
    const int span = std::max(containerHeight - 1, 0);
    TBarRowPlace place;
    place.Visible = true;
    // For 4 cylinders in a 101-pixel container the span is 100. Row 1 gets Top 0 and Height 26;
    // row 2 gets Top 25 and Height 26, so neighbouring rows share one border pixel.
    place.Top = span * (row - 1) / cylinders;
    place.Height = std::max(row * span / cylinders - place.Top + 1, 1);
    return place;
}

int BarFontSize(int cylinders, int containerHeight) {
    if (cylinders <= 0) return kMinBarFontSize;
    // Integer division truncates here. For example, 4 cylinders in 402 pixels give b = 90 and size
    // 33; 8 cylinders in 202 pixels give b = 15 and size 14.
    const int b = (containerHeight - 2) / cylinders - 10;
    return std::max((b - 14) / 4 + 14, kMinBarFontSize);
}

TGaugePlace GaugePlace(int petrolPanelRight, int switchTop, int temperatureLeft) {
    TGaugePlace place;
    place.Left = petrolPanelRight + 10;
    place.Height = std::max(std::min(switchTop - 25, temperatureLeft - place.Left - 10), 0);
    return place;
}

double GaugeAngle(double value) {
    const double v = std::clamp(value, kGaugeMinimum, kGaugeMaximum);
    // A value of 0 gives 225 degrees, 4000 gives 90 (straight up), and 8000 gives -45.
    return kGaugeStartAngle - kGaugeSweep * (v - kGaugeMinimum) / (kGaugeMaximum - kGaugeMinimum);
}

std::string GaugeValueText(double value) {
    const double v = std::clamp(value, kGaugeMinimum, kGaugeMaximum);
    char text[16];
    // The clamp keeps the number within four digits, so the buffer holds it; 750.4 prints "0750".
    std::snprintf(text, sizeof text, "%04d", static_cast<int>(RoundHalfEven(v)));
    return text;
}

TReadingsStatus ReadingsStatus(const TReadingsStatusInput& in) {
    // The order decides the result: off-line wins over every other flag, and a compatible device
    // shows Connected even while the bootloader flag is set.
    if (in.OffLine) return {_("OFF-LINE"), kReadingsRed};
    if (in.DeviceCompatible) return {_("Connected"), kReadingsGreen};
    if (in.Bootloader) return {_("Bootloader"), kReadingsYellow};
    if (in.ThreadEnabled) return {_("Connecting..."), kReadingsBlue};
    return {_("Disconnected"), kReadingsRed};
}

uint32_t VariableColorOr(TVariable& variable, uint32_t fallback) {
    TVariablesLockGuard lock(VariablesLock());
    return variable.GetColor(fallback);
}

std::string EnrichmentText(uint32_t sensorInputColor) {
    if (sensorInputColor == kReadingsRed) return _("RICH");
    if (sensorInputColor == kReadingsLime) return _("LEAN");
    return {};
}

TSensorPanelsGate SensorPanelsGate(bool deviceCompatible, bool releaseJOrLater, const std::string& versionText) {
    if (!deviceCompatible) return {};
    // The hint is joined without a blank, because the version text brings its own.
    return {releaseJOrLater, false, _("Available from version:") + versionText};
}

} // namespace tesk
