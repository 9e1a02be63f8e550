#include "cli/drive_commands.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/bit_names.h"
#include "cli/drive_session.h"
#include "cli/headless_parameters.h"
#include "drive/poll_cycle.h"
#include "params/entry.h"
#include "params/parameter_table.h"

namespace selvane::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Status bits the commands wait for.
constexpr uint16_t kAlarmOccurred = 1U << 5;
constexpr uint16_t kRunning = 1U << 6;
constexpr uint16_t kExecuting = 1U << 7;
constexpr uint16_t kTargetReached = 1U << 8;

// The polling tick's interval, and the longer one after five failed
// reconnects in a row.
constexpr uint32_t kTickMs = 50;
constexpr uint32_t kSlowTickMs = 750;
constexpr int kFailuresBeforeSlowTicks = 5;
// How long a jogged axis may take to come to a standstill after the release.
constexpr uint32_t kJogStandstillMs = 10000;

i18n::Language languageOf(const CliOptions& o) {
    return o.lang == "it" ? i18n::Language::Italian : i18n::Language::English;
}

std::string withNames(const std::string& names) { return names.empty() ? "" : " " + names; }

void printWords(std::ostream& out, uint16_t status, uint16_t alarm, i18n::Language language) {
    out << "status " << hexText(status, 4) << withNames(statusBitNames(status, language)) << '\n';
    out << "alarm " << hexText(alarm, 4) << withNames(alarmBitNames(alarm, language)) << '\n';
}

// Reads one value; on failure says which and why.
bool readOk(DriveSession& s, int32_t result, const char* what, const char* command,
            std::ostream& err) {
    if (result == 0) return true;
    err << command << ": reading the " << what << " failed: " << s.describe(result) << '\n';
    return false;
}

// A command's writes that did not reach the drive.
bool writesOk(DriveSession& s, const char* command, std::ostream& err) {
    const int32_t failure = s.commands.takeFirstFailure();
    if (failure == 0) return true;
    err << command << ": a write of the control word failed: " << s.describe(failure) << '\n';
    return false;
}

int status(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
    drive::LiveReadings& live = s.live;
    int16_t speed = 0;
    int16_t current = 0;
    drive::Temperatures t;
    if (!readOk(s, live.readPosition(), "position", "status", err) ||
        !readOk(s, live.readStatusWord(), "status word", "status", err) ||
        !readOk(s, live.readAlarmWord(), "alarm word", "status", err) ||
        !readOk(s, live.readSpeed(speed), "speed", "status", err) ||
        !readOk(s, live.readCurrent(current), "current", "status", err) ||
        !readOk(s, live.readTemperatures(t, s.identity.deviceProfile), "temperature", "status",
                err))
        return 1;
    out << "position " << live.actualPosition() << '\n';
    out << "speed " << speed << '\n';
    out << "current " << current << '\n';
    out << "temperature " << t.motor;
    // Layout 1 reports the electronics beside the motor; layout 0 one value.
    if (s.identity.deviceProfile == 1) out << ' ' << t.electronics;
    out << '\n';
    printWords(out, live.statusWord(), live.alarmWord(), languageOf(o));
    return 0;
}

// A stop pulse, whose writes also clear any jog bit. False when it did not
// reach the drive.
bool stopAxis(DriveSession& s, const char* command, std::ostream& err) {
    s.commands.flags.jogPlus = false;
    s.commands.flags.jogMinus = false;
    s.commands.stopPulse();
    return writesOk(s, command, err);
}

// Ctrl-C while the axis may move: it is stopped before the program ends.
int stopAfterInterrupt(DriveSession& s, const char* command, std::ostream& err) {
    if (!stopAxis(s, command, err)) {
        err << command << ": interrupted, and the stop did not reach the drive\n";
        return 1;
    }
    err << command << ": interrupted; the axis was stopped\n";
    return exitInterrupted;
}

int printPosition(DriveSession& s, const char* command, std::ostream& out, std::ostream& err) {
    if (!readOk(s, s.live.readPosition(), "position", command, err)) return 1;
    out << "position " << s.live.actualPosition() << '\n';
    return 0;
}

// The target entry of the main page: the values of the target window read as
// the parameter pages read them, the target tested against the window and
// written, committed and read back. False, with the reason, when it was not
// written.
bool enterTarget(DriveSession& s, int32_t target, params::ParameterCache& cache,
                 std::ostream& err) {
    using params::Param;
    HeadlessParameters io(s);
    for (Param p : {Param::pulsePerRev, Param::preset, Param::limitPos, Param::limitNeg}) {
        const int32_t r = params::readParameter(p, io, cache, s.identity.modelIndex);
        if (r != 0) {
            err << "move: reading the target window (" << params::parameterInfo(p).cliName
                << ") failed: " << s.describe(r) << "; nothing written\n";
            return false;
        }
    }
    io.type(params::parameterInfo(Param::target).field, std::to_string(target));
    const params::EntryOutcome entry = params::enterParameter(
        Param::target, io, cache, params::entryContextOf(s.identity, s.link.map));
    switch (entry.status) {
        case params::EntryStatus::written: break;
        case params::EntryStatus::outOfRange:
            err << "move: target " << target << " is outside the target window " << entry.rule.lower
                << ".." << entry.rule.upper << "; nothing written\n";
            return false;
        case params::EntryStatus::noRule:
            err << "move: no target is accepted (" << entry.message << "); nothing written\n";
            return false;
        case params::EntryStatus::writeFailed:
            err << "move: writing the target failed: " << s.describe(entry.writeResult) << '\n';
            return false;
        case params::EntryStatus::conversionError:
            err << "move: " << entry.message << '\n';
            return false;
    }
    if (const int32_t f = io.takeCommitFailure(); f != 0) {
        err << "move: committing the target is not confirmed (the commit or the alarm word read "
               "failed): "
            << s.describe(f) << '\n';
        return false;
    }
    return writesOk(s, "move", err);
}

int move(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
         const std::atomic<bool>* interrupted) {
    params::ParameterCache cache;
    if (!enterTarget(s, o.target, cache, err)) return 1;
    if (interrupted != nullptr && interrupted->load()) return exitInterrupted;
    if (!readOk(s, s.live.readPosition(), "position", "move", err)) return 1;
    // Button START: no pulse when the axis already stands at the target.
    if (!s.commands.startPulse(s.live.actualPosition(), cache.target))
        return printPosition(s, "move", out, err);
    if (!writesOk(s, "move", err)) return 1;

    // Done when the drive reports the target reached: after it was seen under
    // way, or at the target itself (a status read before the drive took the
    // start may still show the end of the move before).
    bool seenUnderWay = false;
    const auto deadline = Clock::now() + std::chrono::seconds(o.timeoutS);
    while (true) {
        if (!sleepUnlessInterrupted(kTickMs, interrupted))
            return stopAfterInterrupt(s, "move", err);
        const int32_t r = s.live.readStatusWord();
        if (portFailed(r)) {
            readOk(s, r, "status word", "move", err);
            return 1;
        }
        if (r == 0) {
            const uint16_t w = s.live.statusWord();
            s.commands.endOfCommand((w & kExecuting) != 0, (w & kTargetReached) != 0);
            if ((w & kAlarmOccurred) != 0) {
                s.live.readAlarmWord();
                const bool stopped = stopAxis(s, "move", err);
                err << "move: the drive reports an alarm: " << hexText(s.live.alarmWord(), 4)
                    << withNames(alarmBitNames(s.live.alarmWord(), languageOf(o)))
                    << (stopped ? "; the axis was stopped" : ", and the stop did not reach it")
                    << '\n';
                return 1;
            }
            if ((w & kTargetReached) == 0) {
                seenUnderWay = true;
            } else if (seenUnderWay ||
                       (s.live.readPosition() == 0 && s.live.actualPosition() == cache.target)) {
                break;
            }
        }
        if (Clock::now() >= deadline) {
            const bool stopped = stopAxis(s, "move", err);
            err << "move: the target was not reached within " << o.timeoutS << " s"
                << (stopped ? "; the axis was stopped" : ", and the stop did not reach the drive")
                << '\n';
            return 1;
        }
    }
    return printPosition(s, "move", out, err);
}

int jog(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
        const std::atomic<bool>* interrupted) {
    drive::MotionCommands& c = s.commands;
    if (o.jogDirection > 0)
        c.jogIncPress();
    else
        c.jogDecPress();
    // A press whose reply was lost may still have reached the drive: the
    // release is written whatever became of it.
    const int32_t pressFailure = c.takeFirstFailure();
    const bool held = pressFailure == 0 && sleepUnlessInterrupted(o.jogMs, interrupted);
    if (pressFailure == 0 && !held) return stopAfterInterrupt(s, "jog", err);
    if (o.jogDirection > 0)
        c.jogIncRelease();
    else
        c.jogDecRelease();
    if (pressFailure != 0) {
        err << "jog: the jog did not reach the drive: " << s.describe(pressFailure) << '\n';
        if (!writesOk(s, "jog", err)) err << "jog: the release may not have reached it either\n";
        return 1;
    }
    if (!writesOk(s, "jog", err)) {
        err << "jog: the jog bit may still be set on the drive\n";
        return 1;
    }
    // The axis decelerates on its own after the release.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kJogStandstillMs);
    while (true) {
        const int32_t r = s.live.readStatusWord();
        if (r == 0 && (s.live.statusWord() & kRunning) == 0) break;
        if (portFailed(r)) {
            readOk(s, r, "status word", "jog", err);
            return 1;
        }
        if (Clock::now() >= deadline) {
            const bool stopped = stopAxis(s, "jog", err);
            err << "jog: the axis still ran " << kJogStandstillMs / 1000 << " s after the release"
                << (stopped ? "; it was stopped" : ", and the stop did not reach the drive")
                << '\n';
            return 1;
        }
        if (!sleepUnlessInterrupted(kTickMs, interrupted)) return stopAfterInterrupt(s, "jog", err);
    }
    return printPosition(s, "jog", out, err);
}

int resetOrPreset(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
    const char* command = o.command.c_str();
    int32_t statusRead = 0;
    int32_t alarmRead = 0;
    const auto readBack = [&] {
        statusRead = s.live.readStatusWord();
        alarmRead = s.live.readAlarmWord();
    };
    if (o.command == "reset")
        s.commands.alarmReset(readBack);
    else
        s.commands.preset(readBack);
    if (!writesOk(s, command, err)) return 1;
    if (!readOk(s, statusRead, "status word", command, err) ||
        !readOk(s, alarmRead, "alarm word", command, err))
        return 1;
    printWords(out, s.live.statusWord(), s.live.alarmWord(), languageOf(o));
    return o.command == "preset" ? printPosition(s, command, out, err) : 0;
}

// One line per polling tick, the extra reads in the window's rotation;
// nothing is commanded (not even the end-of-command rule's write).
int watch(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
          const std::atomic<bool>* interrupted) {
    int32_t pollSlot = 0;
    bool commLost = false;
    int failedReconnects = 0;
    std::optional<int16_t> speed;
    std::optional<int16_t> current;
    drive::Temperatures temperatures;
    const auto shown = [](const std::optional<int16_t>& v) {
        return v ? std::to_string(*v) : std::string("-");
    };
    for (int tick = 0; o.count == 0 || tick < o.count; ++tick) {
        if (tick > 0) {
            const uint32_t interval =
                failedReconnects >= kFailuresBeforeSlowTicks ? kSlowTickMs : kTickMs;
            if (!sleepUnlessInterrupted(interval, interrupted)) return exitInterrupted;
        } else if (interrupted != nullptr && interrupted->load()) {
            return exitInterrupted;
        }
        const drive::PollStep step = drive::nextPollStep(pollSlot, commLost);
        int16_t value = 0;
        switch (step.extra) {
            case drive::ExtraRead::Current:
                current = s.live.readCurrent(value) == 0 ? std::optional(value) : std::nullopt;
                break;
            case drive::ExtraRead::Speed:
                speed = s.live.readSpeed(value) == 0 ? std::optional(value) : std::nullopt;
                break;
            case drive::ExtraRead::Temperatures:
                s.live.readTemperatures(temperatures, s.identity.deviceProfile);
                break;
            case drive::ExtraRead::Reconnect: {
                std::ostringstream quiet;
                if (s.identify(quiet)) {
                    commLost = false;
                    failedReconnects = 0;
                    err << "watch: the drive answers again\n";
                } else {
                    ++failedReconnects;
                }
                break;
            }
            case drive::ExtraRead::None: break;
        }
        if (!step.readPositionStatusAlarm) continue;
        const int32_t r = s.live.readPosition();
        if (r != 0) {
            if (!commLost) err << "watch: the drive does not answer: " << s.describe(r) << '\n';
            commLost = true;
            if (portFailed(r)) return 1;
        }
        const int32_t statusRead = s.live.readStatusWord();
        const int32_t alarmRead = s.live.readAlarmWord();
        if (commLost) continue;
        // A word that could not be read is not printed as if it were current.
        if (statusRead != 0 || alarmRead != 0) {
            err << "watch: reading the " << (statusRead != 0 ? "status" : "alarm")
                << " word failed: " << s.describe(statusRead != 0 ? statusRead : alarmRead)
                << "; line left out\n";
            continue;
        }
        out << s.live.actualPosition() << ' ' << shown(speed) << ' ' << shown(current) << ' '
            << hexText(s.live.statusWord(), 4) << ' ' << hexText(s.live.alarmWord(), 4)
            << std::endl;
    }
    return commLost ? 1 : 0;
}

}  // namespace

bool isDriveCommand(const std::string& command) {
    return command == "status" || command == "watch" || commandsTheAxis(command);
}

bool commandsTheAxis(const std::string& command) {
    return needsAuthority(command) || command == "preset";
}

bool needsAuthority(const std::string& command) {
    return command == "move" || command == "jog" || command == "stop" || command == "emergency" ||
           command == "reset";
}

int runDriveCommand(serial::SerialLink& serial, const CliOptions& o, std::ostream& out,
                    std::ostream& err, const std::atomic<bool>* interrupted) {
    DriveSession s(serial, o.node);
    if (!s.identify(err)) return 1;
    if (commandsTheAxis(o.command) && !s.takeCommand(needsAuthority(o.command), err)) return 1;
    if (o.command == "status") return status(s, o, out, err);
    if (o.command == "watch") return watch(s, o, out, err, interrupted);
    if (o.command == "move") return move(s, o, out, err, interrupted);
    if (o.command == "jog") return jog(s, o, out, err, interrupted);
    if (o.command == "reset" || o.command == "preset") return resetOrPreset(s, o, out, err);
    if (o.command == "stop")
        s.commands.stopPulse();
    else
        s.commands.emergency();
    return writesOk(s, o.command.c_str(), err) ? 0 : 1;
}

}  // namespace selvane::cli
