/*
 * Makes the simulated controller answer the TESK application commands. The constructor registers
 * one handler per command table entry on the App device, and each handler first checks the
 * command's minimum release. Read and write handlers share one store of blocks, keyed by read code
 * and block index. A missing block falls back to a factory block, then to a computed default, then
 * to zeros of the release's length. Each readings answer also advances the running procedure and
 * the car's map learning, then lays the procedure, output, map, panel and lock state over the
 * readings bytes. Actions change that state, and later readings answers show it.
 */
#include "Simulator/SimTesk.h"

#include "Simulator/SimDevices.h"

#include <algorithm>
#include "Link/AnswerReader.h"
#include "Tesk/TeskBlockLayout.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskDiagnosticsBlock.h"
#include "Tesk/TeskReadingsBlock.h"
#include "Tesk/TeskSessionBlock.h"

namespace tesk::sim {

namespace {

// The read code fills the high byte and the low eight bits of the block index fill the low byte,
// so read code 0x30 with block 2 gives key 0x3002.
uint16_t Key(uint8_t readCode, int block) { return static_cast<uint16_t>(readCode << 8 | (block & 0xFF)); }

// Length by release: the first entry whose letter the release reaches, from the newest down.
struct Step {
    char release;
    size_t length;
};
// The steps must be listed newest release first and must not be empty. For example, {{'K', 16},
// {'D', 15}, {'A', 14}} gives 15 for release 'E'. When no step's release is reached, the oldest
// step's length is used.
size_t ByRelease(const SimIdentity& id, std::initializer_list<Step> steps) {
    for (const Step& s : steps)
        if (id.ReleaseAtLeast(s.release)) return s.length;
    return steps.end()[-1].length;
}

} // namespace

SimTeskController::SimTeskController(SimController& controller) : controller_(controller) {
    SimDevice& app = controller.App();
    for (const TeskCommandInfo& entry : kTeskCommands) {
        const uint8_t code = entry.code;
        // These three commands get no handler here.
        if (code == cmdTeskGetTest || code == cmdTeskGetInfo || code == cmdTeskGoToBootloader) continue;
        const char minRelease = entry.minRelease;
        // Each wrapper captures the entry's minimum release by value, so every registered command
        // checks its own release against the identity at request time, not at construction.
        auto gated = [this, minRelease](auto handler) {
            return [this, minRelease, handler](const Request& r) {
                // A command the firmware does not have yet is an unknown command to it.
                if (!controller_.identity.ReleaseAtLeast(minRelease)) return Reply::Error(r.command, 0);
                return handler(r);
            };
        };
        // Tells Write whether the payload starts with a block index byte.
        const bool hasBlock = entry.block != TeskBlockKind::None;
        // Writes store under the read command they decode as, so a later read of that code returns
        // what was written.
        const uint8_t readCode = entry.decodesAs;
        if (entry.isWrite) {
            // Every write command goes to Write, whatever its code, before the read cases below
            // are reached.
            app.SetCommand(code, gated([this, readCode, hasBlock](const Request& r) { return Write(r, readCode, hasBlock); }));
            continue;
        }
        switch (code) {
        case cmdTeskDoAction: app.SetCommand(code, gated([this](const Request& r) { return Action(r); })); break;
        case cmdTeskGetReadings: app.SetCommand(code, gated([this](const Request& r) { return Readings(r); })); break;
        case cmdTeskGetATDreadings:
            app.SetCommand(code, gated([this](const Request& r) {
                // The stored ATD values are cut, or padded with zeros, to 24 bytes from release
                // 'C' and to 14 bytes before it.
                Bytes p = atdValues;
                p.resize(controller_.identity.ReleaseAtLeast('C') ? 24 : 14);
                return Reply::Answer(r.command, p);
            }));
            break;
        case cmdTeskGetGasInjEffTestReadings:
            app.SetCommand(code, gated([this](const Request& r) {
                return Reply::Answer(r.command, InjectorTestReadings());
            }));
            break;
        case cmdTeskChangeBaudRate:
            app.SetCommand(code, gated([this](const Request& r) {
                // Only rate codes 1 to 5 are accepted, and are remembered in acceptedBaudRate. The
                // answer is 0xA5 on acceptance and 0x00 otherwise, including an empty payload. The
                // line speed itself is not changed here.
                const uint8_t rate = r.payload.empty() ? 0 : r.payload[0];
                const bool ok = rate >= 1 && rate <= 5;
                if (ok) acceptedBaudRate = rate;
                return Reply::Answer(r.command, {static_cast<uint8_t>(ok ? 0xA5 : 0x00)});
            }));
            break;
        // Every other read answers from the block store under its decode code.
        default: app.SetCommand(code, gated([this, readCode](const Request& r) { return Read(r, readCode); })); break;
        }
    }
    // The factory settings come from a whole device state, built once per process: now, before
    // any request, and not in the first readings answer, which it would hold back by a time-out
    // on a loaded machine.
    DefaultTeskConfigBlock();
}

// Returns how many bytes the controller's read answer carries for this release. A result of 0 for
// an unlisted code means Write keeps all written bytes and Block falls back to an empty block.
size_t SimTeskController::DefaultBlockLength(uint8_t readCode) const {
    const SimIdentity& id = controller_.identity;
    switch (readCode) {
    case cmdTeskGetSessionVariables: return 14;
    case cmdTeskGetReadings:
        // The readings and configuration lengths are summed from the layouts' fields that the
        // release has.
        return static_cast<size_t>(TeskPayloadLength(TeskReadingsLayout(), [&id](char r) { return id.ReleaseAtLeast(r); }));
    case cmdTeskReadConfiguration:
        return static_cast<size_t>(TeskPayloadLength(TeskConfigLayout(), [&id](char r) { return id.ReleaseAtLeast(r); }));
    case cmdTeskReadCalibrationParams: return ByRelease(id, {{'K', 16}, {'D', 15}, {'A', 14}});
    case cmdTeskReadModel: return 68;
    case cmdTeskReadMapPetrolBlock:
    case cmdTeskGetMapGasBlock: return 80;
    case cmdTeskReadCorrectionBlock: return 39;
    case cmdTeskReadMapCorrsRanges: return 25;
    case cmdTeskReadMapCorrsValuesB1Block:
    case cmdTeskReadMapCorrsValuesB2Block: return 72;
    case cmdTeskReadDiagnosticParams: return ByRelease(id, {{'J', 2}, {'A', 1}});
    // For example, release 'F' reaches 'E' but not 'G', so the error block is 68 bytes.
    case cmdTeskReadActualEepromErrors: return ByRelease(id, {{'G', 77}, {'E', 68}, {'B', 66}, {'A', 62}});
    case cmdTeskGetFreezeFrames: return ByRelease(id, {{'K', 84}, {'C', 80}, {'A', 56}});
    case cmdTeskReadRpmMapPetrolBlock:
    case cmdTeskGetRpmMapGasBlock: return 40;
    case cmdTeskReadAdaptCorrsB1:
    case cmdTeskReadOBDAdaptTableB1:
    case cmdTeskReadOBDAdaptTableB2: return 25;
    case cmdTeskGetChangesList: return ByRelease(id, {{'B', 52}, {'A', 48}});
    case cmdTeskReadConfigRGBPanel: return ByRelease(id, {{'K', 30}, {'A', 29}});
    default: return 0;
    }
}

// The lookup order is: a stored block, then the factory block for the read code (the same one for
// every block index), then the default configuration, then the standard ranges, then zeros.
Bytes SimTeskController::Block(uint8_t readCode, int block) const {
    auto it = blocks_.find(Key(readCode, block));
    if (it != blocks_.end()) return it->second;
    if (Bytes factory = FactoryBlock(readCode); !factory.empty()) return factory;
    // A controller fresh from the factory holds its default configuration.
    if (readCode == cmdTeskReadConfiguration) {
        Bytes config = DefaultTeskConfigBlock();
        // The default configuration is cut, or padded with zeros, to the length the release reads.
        config.resize(DefaultBlockLength(readCode), 0);
        return config;
    }
    // The standard corrections map: petrol time rows 0 .. 22 ms (steps of 0.1 ms from "J", 0.5
    // ms before), engine speed columns 500 .. 6000 r/min.
    if (readCode == cmdTeskReadMapCorrsRanges) {
        const int rowStep = controller_.identity.ReleaseAtLeast('J') ? 20 : 4;
        // This gives 25 bytes: a leading 1, twelve row values, then twelve column values. From 'J'
        // the rows are 0, 20 … 220, which is 22 ms in 0.1 ms steps; before 'J' they are 0, 4 … 44,
        // which is 22 ms in 0.5 ms steps. The columns are 5 … 60, meaning 500 … 6000 r/min.
        Bytes ranges{1};
        for (int i = 0; i < 12; ++i) ranges.push_back(static_cast<uint8_t>(rowStep * i));
        for (int i = 0; i < 12; ++i) ranges.push_back(static_cast<uint8_t>(5 * (i + 1)));
        return ranges;
    }
    return Bytes(DefaultBlockLength(readCode), 0);
}

// Replaces the whole block. Later reads return exactly these bytes rather than any fallback.
void SimTeskController::SetBlock(uint8_t readCode, int block, Bytes data) { blocks_[Key(readCode, block)] = std::move(data); }

void SimTeskController::ClearBlocks(uint8_t readCode) {
    const TeskCommandInfo* entry = FindTeskCommand(readCode);
    // Map-like commands clear each of their blocks; a command without blocks clears its single
    // block 0.
    const int count = entry && entry->block != TeskBlockKind::None ? BlockCount(entry->block) : 1;
    // Zeros are stored at each block's current size, so later reads return zeros rather than the
    // factory contents.
    for (int b = 0; b < count; ++b) SetBlock(readCode, b, Bytes(Block(readCode, b).size(), 0));
}

// A read-modify-write of block 0: the field is put into whatever Block currently returns,
// including a fallback, and the result is stored.
void SimTeskController::PutField(uint8_t readCode, const TeskBlockLayout& layout, const std::string& name,
                                 int64_t value) {
    Bytes data = Block(readCode);
    PutTeskField(data, layout, name, value);
    SetBlock(readCode, 0, std::move(data));
}

Reply SimTeskController::Read(const Request& r, uint8_t readCode) {
    // The entry is expected to exist, because readCode comes from the command table's own decode
    // codes.
    const TeskCommandInfo* entry = FindTeskCommand(readCode);
    if (entry->block == TeskBlockKind::None) {
        Bytes data = Block(readCode);
        // The controller answers with the part of its configuration its release has.
        if (readCode == cmdTeskReadConfiguration) data.resize(DefaultBlockLength(readCode), 0);
        return Reply::Answer(r.command, ReleaseAnswer(readCode, std::move(data)));
    }
    // A missing or out-of-range block index gets error code 1.
    if (r.payload.empty() || r.payload[0] >= BlockCount(entry->block)) return Reply::Error(r.command, 1);
    // A block answer echoes the index byte in front of the block's bytes.
    Bytes p{r.payload[0]};
    Bytes data = Block(readCode, r.payload[0]);
    p.insert(p.end(), data.begin(), data.end());
    return Reply::Answer(r.command, p);
}

Reply SimTeskController::Write(const Request& r, uint8_t readCode, bool hasBlock) {
    // Every write is counted per command code, including refused ones.
    ++writes[r.command];
    // A configuration refusal set up for the procedure answers with error code 3 and stores
    // nothing.
    if (procedure.refuseConfiguration && readCode == cmdTeskReadConfiguration) return Reply::Error(r.command, 3);
    // The controller stores what its read answers carry (the count byte of map writes is not).
    const size_t stored = DefaultBlockLength(readCode);
    auto keep = [stored](Bytes data) {
        if (stored != 0 && data.size() > stored) data.resize(stored);
        return data;
    };
    if (!hasBlock) {
        // Writes without blocks go through StoreWritten and are not cut by keep.
        SetBlock(readCode, 0, StoreWritten(readCode, r.payload));
        // A new configuration restarts the switch-over from its conditions, as at ignition: the
        // petrol the program asked for before writing does not outlast the write.
        if (readCode == cmdTeskReadConfiguration && workType == 0) engine.forcePetrol = false;
        // The answer is a read of what was just stored, so it mirrors the stored data and not the
        // raw payload.
        return Read(r, readCode);
    }
    const TeskCommandInfo* entry = FindTeskCommand(readCode);
    if (r.payload.empty() || r.payload[0] >= BlockCount(entry->block)) return Reply::Error(r.command, 1);
    // The index byte is dropped, and anything past the read length is cut. For example, a petrol
    // map write keeps 80 bytes and loses any trailing count byte.
    Bytes data = keep(Bytes(r.payload.begin() + 1, r.payload.end()));
    SetBlock(readCode, r.payload[0], std::move(data));
    return Read(r, readCode);
}

// ---- the auto-setup and auto-calibration

namespace {
// Looks up a field of the session layout by name. A one-byte field is returned as a byte and a
// wider one as a big-endian 16-bit value. The result is 0 when the field is unknown or lies beyond
// the session data.
int SessionWord(const Bytes& session, const char* name) {
    const TeskBlockField* f = FindTeskField(TeskSessionLayout(), name);
    if (!f) return 0;
    const size_t at = static_cast<size_t>(f->offset);
    if (f->width == 1) return at < session.size() ? session[at] : 0;
    return at + 1 < session.size() ? session[at] << 8 | session[at + 1] : 0;
}
} // namespace

// Type 1 is calibration only, 2 is auto-setup only, and 4 is auto-setup followed by calibration.
// The phase that runs first starts in state 1 and the other one in state 0. Setting shown makes
// PutProcedure put these fields into readings from now on.
void SimTeskController::StartProcedure(uint8_t type) {
    workType = type;
    procedure.shown = true;
    procedure.readings = 0;
    procedure.setupStep = procedure.calibrationStep = 0;
    procedure.setupStatus = procedure.calibrationStatus = 0;
    procedure.setupState = type == 1 ? 0 : 1;
    procedure.calibrationState = type == 1 ? 1 : 0;
    procedure.phaseStartedAt = engine.clock();
}

// With a phase duration set, ProcedureStep measures progress on the engine clock instead of
// counting readings answers. Phases then last 60 s and the injector test 40 s.
void SimTeskController::UseRealDurations() {
    procedure.secondsPerPhase = 60;
    injectorTest.seconds = 40;
}

void SimTeskController::StopProcedure() {
    // The stopped phase is marked: setup state 9, and calibration state 17 when calibration was
    // running, either alone or as the second phase of type 4.
    if (workType == 2 || workType == 4) procedure.setupState = 9;
    if (workType == 1 || (workType == 4 && procedure.setupState == 7)) procedure.calibrationState = 17;
    // Work type 0 stops ProcedureStep from advancing. shown stays set, so the stop states keep
    // showing in readings.
    workType = 0;
}

void SimTeskController::ProcedureStep() {
    // A stalled procedure, or a work type that is not 1, 2 or 4, freezes all procedure fields.
    if (procedure.stalled || (workType != 1 && workType != 2 && workType != 4)) return;
    Procedure& p = procedure;
    const Bytes session = Block(cmdTeskGetSessionVariables);
    const int setupMax = SessionWord(session, "SessionAutoSetupMaxStep");
    const int calibrationMax = SessionWord(session, "SessionCalibrationMaxStep");
    ++p.readings;
    // How far the phase is: readings answers of readingsPerPhase, or milliseconds of its duration.
    const bool timed = p.secondsPerPhase > 0;
    // For example, counting answers with readingsPerPhase 10, the third answer gives done 3 of per
    // 10. When timed at 60 s, per is 60000 and done is the number of milliseconds since the phase
    // started, capped at per.
    const int per = timed ? static_cast<int>(p.secondsPerPhase * 1000) : std::max(p.readingsPerPhase, 1);
    const int done = timed ? static_cast<int>(std::min(1000.0 * (engine.clock() - p.phaseStartedAt), 1.0 * per)) : p.readings;
    const bool calibrating = workType == 1 || (workType == 4 && p.setupState == 7);
    if (!calibrating) {
        // The step is the rounded-up share of the maximum. For example, setupMax 20, done 3 and
        // per 10 give (60 + 9) / 10 = 6.
        p.setupStep = static_cast<int>(std::min<int64_t>(setupMax, (int64_t{setupMax} * done + per - 1) / per));
        // Setup shows state 1 in the first half of the phase and state 3 in the second half.
        p.setupState = static_cast<uint8_t>(done * 2 < per ? 1 : 3);
        if (done < per) return;
        if (workType == 4) {
            // The configuration is done: the calibration phase begins.
            p.setupState = 7;
            p.calibrationState = 1;
            // The calibration phase restarts both the answer count and the clock, so it lasts a
            // full phase of its own.
            p.readings = 0;
            p.phaseStartedAt = engine.clock();
            return;
        }
        p.setupState = 8;
        p.setupStatus = p.setupEndStatus;
        workType = 0;
        return;
    }
    p.calibrationStep = static_cast<int>(std::min<int64_t>(calibrationMax, (int64_t{calibrationMax} * done + per - 1) / per));
    // The calibration state runs from 1 up to 16 as done goes from 0 to per. For example, done 5
    // of 10 gives 1 + 75 / 10 = 8. It is replaced by 18 or 19 when the phase ends.
    p.calibrationState = static_cast<uint8_t>(1 + (15 * int64_t{done}) / per);
    if (done < per) return;
    // Only end status 1 counts as success. In a combined run a failed calibration sets the setup
    // status to 2, whatever setupEndStatus says.
    const bool ok = p.calibrationEndStatus == 1;
    p.calibrationState = ok ? 18 : 19;
    p.calibrationStatus = p.calibrationEndStatus;
    if (workType == 4) {
        p.setupState = 8;
        p.setupStatus = ok ? p.setupEndStatus : 2;
    }
    workType = 0;
}

void SimTeskController::PutProcedure(Bytes& readings) const {
    if (!procedure.shown) return;
    // Each value overwrites the named field of the readings layout in the bytes about to be
    // answered.
    auto put = [&readings](const char* name, int value) { PutTeskField(readings, TeskReadingsLayout(), name, value); };
    put("RealSystemWorkType", workType);
    put("RealAutoSetupState", procedure.setupState);
    put("RealAutoSetupStatus", procedure.setupStatus);
    put("RealAutoSetupStep", procedure.setupStep);
    put("RealCalibrationState", procedure.calibrationState);
    put("RealCalibrationStatus", procedure.calibrationStatus);
    put("RealCalibrationStep", procedure.calibrationStep);
}

// ---- the driving car

void SimTeskController::LearnWhileRunning(bool onGas, uint8_t state) {
    // The controller learns the map of the fuel the engine runs on, a point a second; a clock
    // that jumps far ahead learns at most one map's worth.
    const double now = engine.clock();
    // When not driving, or before the first running answer has set a fuel, the learning clock is
    // reset: to now while driving, to -1 otherwise.
    if (!driving || lastFuel_ < 0) {
        learnedUntil_ = driving ? now : -1;
        return;
    }
    // A clock that went backwards, or an unset learning clock, restarts learning from now, so no
    // time is credited.
    if (learnedUntil_ < 0 || now < learnedUntil_) learnedUntil_ = now;
    const int fuel = onGas ? 1 : 0;
    // Points learned in any other system state count as unseen for this fuel.
    const bool followed = state == (onGas ? 5 : 3);
    // There is one learning step per whole second elapsed, and only for the current fuel. For
    // example, 3.5 s elapsed gives three steps and carries 0.5 s over to the next call.
    for (int i = 0; i < 80 && now - learnedUntil_ >= 1.0; ++i) {
        learnedUntil_ += 1.0;
        const int before = mapPoints[fuel];
        DriveStep(!onGas, onGas);
        if (!followed) unseenPoints[fuel] += mapPoints[fuel] - before;
    }
    // After 80 steps, any remaining time is dropped rather than carried over.
    if (now - learnedUntil_ >= 1.0) learnedUntil_ = now;
}

void SimTeskController::PutOutputs(Bytes& readings) {
    // Outputs show while the engine runs, or once an action has set them.
    if (!engine.running && !outputsSet_) return;
    PutTeskField(readings, TeskReadingsLayout(), "RealEmulatorsOnOffMask", emulatorsMask);
    PutTeskField(readings, TeskReadingsLayout(), "RealValvePin", valvePin);
}

void SimTeskController::PutMapCounts(Bytes& readings) const {
    auto put = [&readings](const std::string& name, int value) {
        PutTeskField(readings, TeskReadingsLayout(), name, value);
    };
    put("RealLastPetrolMapPointIdx", mapPoints[0]);
    put("RealLastGasMapPointIdx", mapPoints[1]);
    for (int b = 0; b < 5; ++b) {
        // This builds the field names RealPetrolMapPointsCount2000 up to
        // RealPetrolMapPointsCount6000, one per RPM block, and the same for gas.
        put("RealPetrolMapPointsCount" + std::to_string(2000 + 1000 * b), rpmMapPoints[0][b]);
        put("RealGasMapPointsCount" + std::to_string(2000 + 1000 * b), rpmMapPoints[1][b]);
    }
}

Bytes SimTeskController::MapRecord(bool gas, int point) {
    // Petrol times grow with load; gas times run a little longer than petrol.
    const int ticks = 374 + 47 * point + (gas ? 90 : 0);
    // The record is a big-endian tick count followed by point % 16 and point / 4. For example,
    // petrol point 10 gives 374 + 470 = 844, which is the bytes 0x03, 0x4C, 10, 2.
    return {static_cast<uint8_t>(ticks >> 8), static_cast<uint8_t>(ticks), static_cast<uint8_t>(point % 16),
            static_cast<uint8_t>(point / 4)};
}

bool SimTeskController::DriveStep(bool learnPetrol, bool learnGas) {
    bool learned = false;
    // The speed is rounded to the nearest thousand and shifted down by two, then kept within 0 to
    // 4. For example, 2400 r/min gives block 0 and 3600 r/min gives block 2.
    const int rpmBlock = std::clamp((rpm + 500) / 1000 - 2, 0, 4);
    for (int fuel = 0; fuel < 2; ++fuel) {
        const bool gas = fuel == 1;
        if (!(gas ? learnGas : learnPetrol)) continue;
        int& last = mapPoints[fuel];
        // The main map has 80 points, held as blocks of twenty 4-byte records. For example, point
        // 45 is written at byte 20 of block 2. Once the point count reaches 80, nothing more is
        // learned.
        if (last >= 0 && last < 80) {
            const uint8_t code = gas ? cmdTeskGetMapGasBlock : cmdTeskReadMapPetrolBlock;
            Bytes data = Block(code, last / 20);
            const Bytes record = MapRecord(gas, last);
            std::copy(record.begin(), record.end(), data.begin() + 4 * (last % 20));
            SetBlock(code, last / 20, std::move(data));
            ++last;
            learned = true;
        }
        // The RPM map of the engine speed the car runs at.
        int& count = rpmMapPoints[fuel][rpmBlock];
        // Each RPM map block takes at most 10 records.
        if (count >= 0 && count < 10) {
            const uint8_t code = gas ? cmdTeskGetRpmMapGasBlock : cmdTeskReadRpmMapPetrolBlock;
            Bytes data = Block(code, rpmBlock);
            const Bytes record = MapRecord(gas, count);
            std::copy(record.begin(), record.end(), data.begin() + 4 * count);
            SetBlock(code, rpmBlock, std::move(data));
            ++count;
            learned = true;
        }
    }
    // On gas the OBD adaptation learns too: the cell of the engine speed (first row) of both
    // banks' tables moves a percent a step, up to ten.
    if (learnGas) {
        // The OBD column boundaries are 2000, 3000, 4000 and 5000 r/min, with 2000 itself falling
        // in column 0.
        const size_t column = rpm <= 2000 ? 0 : rpm < 3000 ? 1 : rpm < 4000 ? 2 : rpm < 5000 ? 3 : 4;
        for (uint8_t code : {cmdTeskReadOBDAdaptTableB1, cmdTeskReadOBDAdaptTableB2}) {
            Bytes table = Block(code);
            // The cell is read as a signed byte. Tables too short for the column, and cells
            // already at 10 or above, are left unchanged.
            if (table.size() <= column || static_cast<int8_t>(table[column]) >= 10) continue;
            table[column] = static_cast<uint8_t>(static_cast<int8_t>(table[column]) + 1);
            SetBlock(code, 0, std::move(table));
            learned = true;
        }
    }
    // True when any map or table cell changed during this step.
    return learned;
}

Reply SimTeskController::Readings(const Request& r) {
    // A payload of at least 8 bytes carries two big-endian 4-byte values, which are kept as the
    // last computer code and date-time.
    if (r.payload.size() >= 8) {
        const TAnswerReader payload(r.payload);
        lastComputerCode = payload.BigEndian(0, 4);
        lastDateTime = payload.BigEndian(4, 4);
    }
    // A car that is driving while its engine stands learns one step per readings answer, with
    // DriveStep's default arguments.
    if (driving && !engine.running) DriveStep();
    ProcedureStep();
    // The running engine makes its own readings; the stored ones are answered only while it stands.
    Bytes readings = engine.running
                         ? engine.Readings(DefaultBlockLength(cmdTeskGetReadings), Block(cmdTeskReadConfiguration))
                         : Block(cmdTeskGetReadings);
    if (engine.running) {
        // The time since the last answer was driven on the fuel and in the state of then.
        LearnWhileRunning(lastFuel_ == 1, systemState);
        systemState = engine.systemState;
        rpm = engine.rpm;
        // A calibration, auto-setup or injector test started by an action shows in the readings.
        PutTeskField(readings, TeskReadingsLayout(), "RealSystemWorkType", workType);
        const int fuel = engine.onGas ? 1 : 0;
        // On a fuel change, if the fuel just left has unseen points, its flag is raised: 0x01 for
        // gas, 0x02 for petrol. Its unseen count is then cleared.
        if (lastFuel_ >= 0 && fuel != lastFuel_ && unseenPoints[lastFuel_] > 0) {
            // The fuel left has a map the program did not follow: it is told to read it whole.
            mapFlags |= lastFuel_ == 1 ? 0x01 : 0x02;
            unseenPoints[lastFuel_] = 0;
        }
        if (fuel != lastFuel_) {
            // A fuel change resets the emulator mask and the valve to match the new fuel,
            // replacing values set by action.
            emulatorsMask = engine.onGas ? 0xFF : 0x00;
            valvePin = engine.onGas ? 1 : 0;
        }
        lastFuel_ = fuel;
    }
    PutOutputs(readings);
    // The map flags are ORed into RealBitsInfoToSoft for one answer only and are then cleared.
    if (mapFlags != 0) {
        if (const TeskBlockField* flags = FindTeskField(TeskReadingsLayout(), "RealBitsInfoToSoft");
            flags && flags->offset < readings.size())
            readings[flags->offset] |= mapFlags;
        mapFlags = 0;
    }
    PutProcedure(readings);
    // A stopped engine answers the stored readings as they are, unless the car is learning maps.
    if (engine.running || driving) PutMapCounts(readings);
    // A running LED test shows in the RGB panel's helper flags until it is over.
    if (panelLedTestReadings > 0 && --panelLedTestReadings == 0) panelLedTest = 0;
    if (const TeskBlockField* helper = FindTeskField(TeskReadingsLayout(), "RealPanelRGBhelper1")) {
        const size_t at = static_cast<size_t>(helper->offset);
        // Only bits 0x04 and 0x08 of the helper byte are replaced. They hold the test's bright or
        // dark mark, or 0 when no test runs.
        if (at < readings.size()) readings[at] = static_cast<uint8_t>((readings[at] & ~0x0Cu) | panelLedTest);
    }
    // The lock shows in bit 0 of the third state-flag byte, whatever the engine does.
    if (const TeskBlockField* flags = FindTeskField(TeskReadingsLayout(), "RealSystemStateFlags3")) {
        const size_t at = static_cast<size_t>(flags->offset);
        if (at < readings.size()) readings[at] = static_cast<uint8_t>((readings[at] & ~1u) | (locked ? 1u : 0u));
    }
    return Reply::Answer(r.command, readings);
}

Reply SimTeskController::Action(const Request& r) {
    // An empty payload gets error code 2. Every other action code is recorded in actions,
    // including unknown codes.
    if (r.payload.empty()) return Reply::Error(r.command, 2);
    const uint8_t action = r.payload[0];
    actions.push_back(action);
    const Bytes& p = r.payload;
    // Bytes beyond the payload read as 0, and words are big-endian, so a short payload still
    // yields values.
    auto byteAt = [&](size_t i) -> uint8_t { return i < p.size() ? p[i] : 0; };
    auto wordAt = [&](size_t i) -> uint16_t { return static_cast<uint16_t>(byteAt(i) << 8 | byteAt(i + 1)); };
    // Every answer starts with the action code, followed by the action's own bytes.
    auto answer = [&](Bytes tail) {
        Bytes out{action};
        out.insert(out.end(), tail.begin(), tail.end());
        return Reply::Answer(r.command, out);
    };
    const TeskActionInfo* entry = FindTeskAction(action);
    // An action missing from the action table is answered with its code alone and changes no
    // state.
    if (!entry) return answer({});
    switch (action) {
    case doACT_APP_autoCalibration_START: StartProcedure(1); return answer({acceptAnswer});
    case doACT_APP_autoSetup_START: StartProcedure(2); return answer({acceptAnswer});
    case doACT_APP_autoSetupWithAutoCalibration_START: StartProcedure(4); return answer({acceptAnswer});
    case doACT_APP_gasInjectorsTest_START:
        workType = 3;
        // Byte 1 is the cylinder mask: bit i selects cylinder i, for up to eight cylinders.
        injectorTestCylinders = byteAt(1);
        injectorTest.started = true;
        injectorTest.progress = 0;
        injectorTest.finished = false;
        injectorTest.startedAt = engine.clock();
        return answer({acceptAnswer});
    case doACT_APP_autoCalibration_STOP:
    case doACT_APP_autoSetup_STOP:
        StopProcedure();
        return answer({acceptAnswer});
    case doACT_APP_gasInjectorsTest_STOP:
        workType = 0;
        // The car was put on petrol for the test: it goes back to gas when the conditions hold.
        engine.forcePetrol = false;
        return answer({acceptAnswer});
    case doACT_APP_autoVerification_START:
    case doACT_APP_autoVerification_STOP:
    case doACT_APP_mapAdaptation_START:
    case doACT_APP_mapAdaptation_STOP: return answer({acceptAnswer});
    case doACT_APP_clearMapPetrol:
        ClearBlocks(cmdTeskReadMapPetrolBlock);
        mapPoints[0] = 0;
        // The cases that break are answered with the action code alone, after the switch.
        break;
    case doACT_APP_clearMapGas:
        ClearBlocks(cmdTeskGetMapGasBlock);
        mapPoints[1] = 0;
        break;
    case doACT_APP_clearAllPetrolRpmMaps:
        ClearBlocks(cmdTeskReadRpmMapPetrolBlock);
        std::fill(std::begin(rpmMapPoints[0]), std::end(rpmMapPoints[0]), 0);
        break;
    case doACT_APP_clearAllGasRpmMaps:
        ClearBlocks(cmdTeskGetRpmMapGasBlock);
        std::fill(std::begin(rpmMapPoints[1]), std::end(rpmMapPoints[1]), 0);
        break;
    case doACT_APP_clearAllErrors: ClearErrors(); break;
    case doACT_APP_clearMapAdaptationB1: ClearBlocks(cmdTeskReadAdaptCorrsB1); break;
    case doACT_APP_clearOBDAdaptTableB1: ClearBlocks(cmdTeskReadOBDAdaptTableB1); break;
    case doACT_APP_clearOBDAdaptTableB2: ClearBlocks(cmdTeskReadOBDAdaptTableB2); break;
    case doACT_APP_toPetrolImmediately:
    case doACT_APP_toPetrolSequentially:
        engine.forcePetrol = true;
        engine.forceGas = false;
        break;
    case doACT_APP_toGasImmediately:
        engine.forcePetrol = false;
        engine.forceGas = true;
        break;
    case doACT_APP_toGasWithConditions:
        engine.forcePetrol = engine.forceGas = false;
        break;
    // These clear fields of the stored readings block, which the readings answer returns only
    // while the engine stands.
    case doACT_APP_clearNumberOfEmergencyStarts: PutField(cmdTeskGetReadings, TeskReadingsLayout(), "RealNumOfEmergencyStarts", 0); break;
    case doACT_APP_clearNumberOfResets: PutField(cmdTeskGetReadings, TeskReadingsLayout(), "RealNumOfResets", 0); break;
    case doACT_APP_clearRealHighestTempPCBerature:
        PutField(cmdTeskGetReadings, TeskReadingsLayout(), "RealHighestTempPCB", 0);
        break;
    case doACT_APP_setNextInspection:
        PutField(cmdTeskGetChangesList, TeskChangesListLayout(), "InspectionTimeDistRatio", byteAt(1));
        PutField(cmdTeskGetChangesList, TeskChangesListLayout(), "NextInspectionDistance", wordAt(2));
        break;
    case doACT_APP_setGasEmulatorState:
        emulatorsMask = byteAt(1);
        outputsSet_ = true;
        break;
    case doACT_APP_setGasValveState:
        valvePin = byteAt(1);
        outputsSet_ = true;
        break;
    case doACT_APP_setGasTransistorEmulatorState: transistorEmulatorMask = byteAt(1); break;
    case doACT_APP_setGasRelayEmulatorState: relayEmulatorMask = byteAt(1); break;
    case doACT_APP_getGasRelayEmulatorState: return answer({relayEmulatorMask});
    case doACT_APP_determineCamshaftRpmDivider: camshaftRpm = wordAt(1); break;
    case doACT_APP_getRpmWithoutAverage: return answer({static_cast<uint8_t>(rpm >> 8), static_cast<uint8_t>(rpm)});
    case doACT_APP_lockDevice:
        locked = true;
        lockCode = wordAt(1);
        return answer({});
    case doACT_APP_unLockDevice: {
        // Unlocking succeeds when the device is not locked or the code matches. The answer byte is
        // 0 on success and 1 otherwise.
        const bool ok = !locked || wordAt(1) == lockCode;
        if (ok) locked = false;
        return answer({static_cast<uint8_t>(ok ? 0 : 1)});
    }
    case doACT_APP_writeSoftwareMarkers: softwareMarkers = byteAt(1); return answer({softwareMarkers});
    case doACT_APP_readSoftwareMarkers: return answer({softwareMarkers});
    case doACT_APP_GET_STATE: return answer(testModeState);
    case doACT_APP_TEST_MODE_INIT_1:
    case doACT_APP_TEST_MODE_INIT_2:
    case doACT_APP_TEST_MODE_INIT_3:
    case doACT_APP_TEST_MODE_REQUEST:
    case doACT_APP_TEST_MODE_EXIT: return answer({testModeResult});
    case doACT_APP_panelRGB_getInfo: return answer(panelInfo);
    case doACT_APP_panelRGB_testLedBright:
    case doACT_APP_panelRGB_testLedDark:
        // Bright sets bit 0x04 and dark sets bit 0x08 of the panel helper byte, and either one
        // restarts the countdown.
        panelLedTest = action == doACT_APP_panelRGB_testLedBright ? 0x04 : 0x08;
        panelLedTestReadings = kPanelLedTestReadings;
        break;
    default: break;
    }
    return answer({});
}

Bytes SimTeskController::InjectorTestReadings() {
    InjectorTest& t = injectorTest;
    // The tail begins at answer byte 13, so put subtracts 13 from the answer offsets it is given.
    Bytes tail = gasInjTestTail; // answer bytes 13..65
    if (!t.started) {
        // Before any test has started, the head is work type, system state and speed, with zeros
        // in place of the pressure and temperature words.
        Bytes p{workType, systemState, static_cast<uint8_t>(rpm >> 8), static_cast<uint8_t>(rpm)};
        p.resize(10, 0); // Pcol, Psys, Tred
        p.insert(p.end(), tail.begin(), tail.end());
        return p;
    }
    const auto put = [&tail](size_t offset, size_t size, uint32_t value) {
        for (size_t i = 0; i < size; ++i) tail[offset - 13 + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    };
    std::vector<int> selected;
    for (int i = 0; i < 8; ++i)
        if (injectorTestCylinders & (1u << i)) selected.push_back(i);
    if (workType == 3) {
        // Timed progress is the share of the test's seconds elapsed on the clock; untimed progress
        // grows by a fixed step per answer. Either way it stops at 99, which ends the test. For
        // example, 20 s into a 40 s test gives 50.
        t.progress = t.seconds > 0 ? std::min(99, static_cast<int>(100 * (engine.clock() - t.startedAt) / t.seconds))
                                   : std::min(99, t.progress + t.stepPerAnswer);
        // The active injector follows progress through the selected cylinders. For example, with
        // cylinders {0, 2, 5} at progress 50, done is 1, so cylinder 2 is active.
        const size_t done = selected.empty() ? 0 : static_cast<size_t>(t.progress) * selected.size() / 100;
        t.activeInjector = static_cast<uint8_t>(selected.empty() ? 0 : selected[std::min(done, selected.size() - 1)]);
        if (t.progress >= 99) {
            t.finished = true;
            workType = 0;
            engine.forcePetrol = false;
        }
    }
    put(13, 1, workType == 3 ? 1 : 0);
    put(14, 1, t.activeInjector);
    put(15, 1, injectorTestCylinders);
    put(16, 1, t.finished ? 1 : 0);
    put(17, 1, static_cast<uint32_t>(t.progress));
    for (int i = 0; i < 8; ++i) {
        // Counts appear only after the test has finished, and only for the selected cylinders.
        // Each is a big-endian word at answer bytes 50 + 2i.
        const bool measured = t.finished && std::find(selected.begin(), selected.end(), i) != selected.end();
        put(static_cast<size_t>(50 + 2 * i), 2, measured ? t.counts[static_cast<size_t>(i)] : 0);
    }
    // The two bytes after Pcol, where Psys sits, are always 0 here.
    Bytes p{workType, systemState, static_cast<uint8_t>(rpm >> 8), static_cast<uint8_t>(rpm),
            static_cast<uint8_t>(t.pcolHundredths >> 8), static_cast<uint8_t>(t.pcolHundredths), 0, 0,
            static_cast<uint8_t>(t.tredHundredths >> 8), static_cast<uint8_t>(t.tredHundredths)};
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
}

} // namespace tesk::sim
