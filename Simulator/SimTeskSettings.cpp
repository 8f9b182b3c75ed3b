// How the simulated controller keeps its calibration, model, diagnostics, session and RGB-panel
// blocks: stored in the newest layout, answered with the part the controller's release has, the
// error settings of a write merged into the error records, and every settings write noted in the
// list of changes as the controller does.
#include <algorithm>

#include "Link/AnswerReader.h"
#include "Simulator/SimDevices.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCalibrationBlock.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskDiagnosticsBlock.h"
#include "Tesk/TeskSessionBlock.h"

namespace tesk::sim {

namespace {

bool Every(char) { return true; }

const TeskBlockLayout* LayoutOf(uint8_t readCode) {
    switch (readCode) {
    case cmdTeskGetSessionVariables: return &TeskSessionLayout();
    case cmdTeskReadCalibrationParams: return &TeskCalibrationLayout();
    case cmdTeskReadModel: return &TeskModelLayout();
    case cmdTeskReadDiagnosticParams: return &TeskDiagnosticParamsLayout();
    case cmdTeskReadActualEepromErrors: return &TeskEepromErrorsLayout();
    case cmdTeskGetFreezeFrames: return &TeskFreezeFramesLayout();
    case cmdTeskGetChangesList: return &TeskChangesListLayout();
    case cmdTeskReadConfigRGBPanel: return &TeskRgbPanelLayout();
    default: return nullptr;
    }
}

// The factory settings: the program's own defaults of the block's variables.
Bytes DefaultsOf(const TeskBlockLayout& layout) {
    static const TDevStateTesk defaults(nullptr);
    Bytes block(static_cast<size_t>(TeskPayloadLength(layout, Every)), 0);
    TeskFieldAccess access;
    access.get = [](const TeskBlockField& f) -> std::vector<uint8_t> {
        if (IsTeskColourField(f)) {
            const auto wire = TeskColourToWire(defaults.Var(f.name).IntValue());
            return {wire.begin(), wire.end()};
        }
        if (f.name.rfind("EepromError_", 0) == 0) {
            const TEepromError e = GetEepromErrors(defaults, std::stoi(f.name.substr(12)));
            return {static_cast<uint8_t>(e.RecordingActive->IntValue() | e.Action->IntValue() << 1), 0};
        }
        const TVariable* v = f.name.empty() ? nullptr : defaults.FindVariable(f.name);
        return v && !v->ReadOnly() ? v->RawData() : std::vector<uint8_t>{};
    };
    EncodeTeskBlock(layout, block, 0, Every, access);
    return block;
}

} // namespace

Bytes DefaultTeskConfigBlock() {
    // Built once: every readings answer of a controller never written to consults it, and a
    // whole device state per answer would hold the answer back by milliseconds.
    static const Bytes block = DefaultsOf(TeskConfigLayout());
    return block;
}

Bytes SimTeskController::FactoryBlock(uint8_t readCode) const {
    switch (readCode) {
    case cmdTeskGetSessionVariables:
        // 8 injectors; 0.20 .. 1.00 bar in 8 classes of 0.10; 800 .. 4000 r/min in 8 classes of 400;
        // 20 auto-setup steps; 300 calibration steps.
        return {8, 20, 100, 10, 8, 0x03, 0x20, 0x0F, 0xA0, 200, 8, 20, 0x01, 0x2C};
    case cmdTeskReadCalibrationParams:
    case cmdTeskReadModel:
    case cmdTeskReadDiagnosticParams:
    case cmdTeskReadActualEepromErrors:
    case cmdTeskReadConfigRGBPanel: return DefaultsOf(*LayoutOf(readCode));
    case cmdTeskGetChangesList: {
        // No change yet; the inspection as the factory sets it: 1 h counts as 50 km, the next
        // one in 1000 km.
        Bytes list(static_cast<size_t>(TeskPayloadLength(TeskChangesListLayout(), Every)), 0);
        PutTeskField(list, TeskChangesListLayout(), "InspectionTimeDistRatio", 50);
        PutTeskField(list, TeskChangesListLayout(), "NextInspectionDistance", 1000);
        return list;
    }
    default: return {};
    }
}

Bytes SimTeskController::ReleaseAnswer(uint8_t readCode, Bytes stored) const {
    const TeskBlockLayout* layout = LayoutOf(readCode);
    if (!layout) return stored;
    const SimIdentity& id = controller_.identity;
    stored.resize(static_cast<size_t>(TeskPayloadLength(*layout, [&id](char r) { return id.ReleaseAtLeast(r); })), 0);
    return stored;
}

Bytes SimTeskController::StoreWritten(uint8_t readCode, const Bytes& payload) {
    NoteChange();
    if (readCode != cmdTeskReadActualEepromErrors) return payload;
    // One settings byte per record: recording 0x10, action in the low bits; the controller keeps
    // its occurrence counts and times.
    Bytes errors = Block(readCode);
    errors.resize(static_cast<size_t>(TeskPayloadLength(TeskEepromErrorsLayout(), Every)), 0);
    for (const TeskBlockField& f : TeskEepromErrorsLayout().fields) {
        if (f.name.rfind("EepromError_", 0) != 0) continue;
        const auto k = static_cast<size_t>(std::stoi(f.name.substr(12)));
        if (k >= payload.size()) continue;
        const uint8_t settings = payload[k];
        uint8_t& b0 = errors[f.offset];
        b0 = static_cast<uint8_t>((b0 & 0xF8) | (settings >> 4 & 0x01) | (settings & 0x03) << 1);
    }
    return errors;
}

void SimTeskController::ClearErrors() {
    Bytes errors = Block(cmdTeskReadActualEepromErrors);
    for (const TeskBlockField& f : TeskEepromErrorsLayout().fields) {
        if (f.offset + f.width > errors.size()) continue;
        if (f.name.rfind("EepromError_", 0) != 0) {
            errors[f.offset] = 0; // actual errors
            continue;
        }
        errors[f.offset] &= 0x07; // keep recording and action
        errors[f.offset + 1u] = 0;
    }
    SetBlock(cmdTeskReadActualEepromErrors, 0, errors);
}

void SimTeskController::NoteChange() {
    if (!recordChanges) return;
    Bytes list = Block(cmdTeskGetChangesList);
    list.resize(static_cast<size_t>(TeskPayloadLength(TeskChangesListLayout(), Every)), 0);
    const bool fresh = std::all_of(list.begin(), list.begin() + 8, [](uint8_t b) { return b == 0; });
    uint8_t& newest = list[48];
    if (fresh) {
        PutBigEndian(list, 0, 4, lastComputerCode);
        PutBigEndian(list, 4, 4, lastDateTime);
        newest = 0;
    } else {
        newest = static_cast<uint8_t>((newest + 1) % kTeskLastChanges);
    }
    PutBigEndian(list, 8 + 8u * newest, 4, lastComputerCode);
    PutBigEndian(list, 12 + 8u * newest, 4, lastDateTime);
    SetBlock(cmdTeskGetChangesList, 0, list);
}

} // namespace tesk::sim
