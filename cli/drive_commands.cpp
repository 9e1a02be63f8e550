#include "cli/drive_commands.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/drive_session.h"
#include "cli/headless_parameters.h"
#include "drive/identification.h"
#include "drive/poll_cycle.h"
#include "i18n/bit_names.h"
#include "i18n/texts.h"
#include "params/entry.h"
#include "params/parameter_table.h"
#include "plot/recording.h"
#include "serial/open_line.h"
#include "serial/parity.h"

namespace selvane::cli {
namespace {

using Clock = std::chrono::steady_clock;
using i18n::alarmBitNames;
using i18n::statusBitNames;

// Status bits the commands wait for.
constexpr uint16_t kAlarmOccurred = 1U << 5;
constexpr uint16_t kRunning = 1U << 6;
constexpr uint16_t kExecuting = 1U << 7;
constexpr uint16_t kTargetReached = 1U << 8;

constexpr uint32_t kTickMs = drive::pollTickMs;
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

// A command whose writes did not all reach the drive.
bool writesOk(DriveSession& s, Result failure, const char* command, std::ostream& err) {
    if (failure.ok()) return true;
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

// After a stop, an emergency stop or a jog release: one the drive did not
// confirm is sent again for up to 2 s. False, having said that the axis may
// still move, when it is still not confirmed then. A stopping word that was
// confirmed while another write of the command failed (the end of the stop
// pulse) is said too, but the axis stopped.
bool stoppingDelivered(DriveSession& s, Result result, const char* command, std::ostream& err) {
    if (s.commands.pending() == 0) {
        if (!result.ok())
            err << command << ": a write of the control word failed: " << s.describe(result)
                << "; the stopping word itself was confirmed by the drive\n";
        return true;
    }
    const std::string what = s.pendingText();
    err << command << ": " << what << " was not confirmed by the drive (" << s.describe(result)
        << "); sending it again for up to " << stoppingRetryMs / 1000 << " s\n";
    if (s.deliverPending(stoppingRetryMs)) {
        err << command << ": " << what << " was confirmed by the drive\n";
        return true;
    }
    err << command << ": " << what << " was not confirmed by the drive within "
        << stoppingRetryMs / 1000
        << " s: the axis may still move; press STOP or EMERGENCY on the machine\n";
    return false;
}

// A stop pulse, whose writes also clear any jog bit. False when the drive did
// not confirm it (said on err).
bool stopAxis(DriveSession& s, const char* command, std::ostream& err) {
    s.commands.flags.jogPlus = false;
    s.commands.flags.jogMinus = false;
    return stoppingDelivered(s, s.commands.stopPulse(), command, err);
}

// Ctrl-C (or a hang-up, a termination) while the axis may move: it is stopped
// before the program ends.
int stopAfterInterrupt(DriveSession& s, const char* command, std::ostream& err) {
    if (!stopAxis(s, command, err)) return 1;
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
    if (const params::TargetWindowRead read =
            params::readTargetWindow(io, cache, s.identity.modelIndex);
        !read.result.ok()) {
        err << "move: reading the target window (" << params::parameterInfo(read.failed).cliName
            << ") failed: " << s.describe(read.result) << "; nothing written\n";
        return false;
    }
    const params::EntryOutcome entry = params::enterParameter(
        Param::target, params::enteredAlone(Param::target, std::to_string(target), cache), io,
        cache, params::entryContextOf(s.identity, s.link.map));
    switch (entry.status) {
        case params::EntryStatus::written: break;
        case params::EntryStatus::unchanged: break;  // only when leaving a field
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
    if (entry.commitResult != 0) {
        err << "move: committing the target is not confirmed (the commit or the alarm word read "
               "failed): "
            << s.describe(entry.commitResult) << '\n';
        return false;
    }
    return true;
}

// A drive in alarm does not move: true, having said so, when the alarm word
// shows one or cannot be read.
bool refusedInAlarm(DriveSession& s, const CliOptions& o, std::ostream& err) {
    if (const Result r = s.live.readAlarmWord(); !r.ok()) {
        err << "move: reading the alarm word failed: " << s.describe(r) << "; nothing written\n";
        return true;
    }
    if (const uint16_t alarm = s.live.alarmWord(); alarm != 0) {
        err << "move: the drive reports an alarm: " << hexText(alarm, 4)
            << withNames(alarmBitNames(alarm, languageOf(o)))
            << "; nothing written (clear it with reset first)\n";
        return true;
    }
    return false;
}

// The status word reported an alarm while the move was awaited: the axis is
// stopped and the alarm named.
int alarmDuringMove(DriveSession& s, const CliOptions& o, std::ostream& err) {
    const Result alarmRead = s.live.readAlarmWord();
    const bool stopped = stopAxis(s, "move", err);
    err << "move: the drive reports an alarm: "
        << (alarmRead.ok() ? hexText(s.live.alarmWord(), 4) +
                                 withNames(alarmBitNames(s.live.alarmWord(), languageOf(o)))
                           : "the alarm word could not be read (" + s.describe(alarmRead) + ")")
        << (stopped ? "; the axis was stopped" : ", and the stop did not reach it") << '\n';
    return 1;
}

// After the start pulse: done when the drive reports the target reached,
// after it was seen under way or at the target itself (a status read before
// the drive took the start may still show the end of the move before).
int awaitTarget(DriveSession& s, const CliOptions& o, int32_t target, std::ostream& out,
                std::ostream& err, const std::atomic<bool>* interrupted) {
    bool seenUnderWay = false;
    const auto deadline = Clock::now() + std::chrono::seconds(o.timeoutS);
    while (true) {
        if (!sleepUnlessInterrupted(kTickMs, interrupted))
            return stopAfterInterrupt(s, "move", err);
        const int32_t r = s.live.readStatusWord();
        if (portFailed(r)) {
            // The line went away under a moving axis: it is stopped once the
            // port is back, if it comes back in time.
            readOk(s, r, "status word", "move", err);
            if (stopAxis(s, "move", err)) err << "move: the axis was stopped\n";
            return 1;
        }
        if (r == 0) {
            const uint16_t w = s.live.statusWord();
            // A write of it that failed is made again at the next status
            // read that still shows the move ended.
            (void)s.commands.endOfCommand((w & kExecuting) != 0, (w & kTargetReached) != 0);
            if ((w & kAlarmOccurred) != 0) return alarmDuringMove(s, o, err);
            if ((w & kTargetReached) == 0) {
                seenUnderWay = true;
            } else if (seenUnderWay ||
                       (s.live.readPosition() == 0 && s.live.actualPosition() == target)) {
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

int move(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
         const std::atomic<bool>* interrupted) {
    // Refused before anything is written.
    if (refusedInAlarm(s, o, err)) return 1;
    params::ParameterCache cache;
    if (!enterTarget(s, o.target, cache, err)) return 1;
    if (interrupted != nullptr && interrupted->load()) {
        err << "move: interrupted after the target " << cache.target
            << " was written and committed; no move was started\n";
        return exitInterrupted;
    }
    if (!readOk(s, s.live.readPosition(), "position", "move", err)) return 1;
    // Button START: no pulse when the axis already stands at the target.
    const drive::MotionCommands::StartOutcome start =
        s.commands.startPulse(s.live.actualPosition(), cache.target);
    if (!start.sent) return printPosition(s, "move", out, err);
    if (!writesOk(s, start.result, "move", err)) return 1;
    return awaitTarget(s, o, cache.target, out, err, interrupted);
}

int jog(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
        const std::atomic<bool>* interrupted) {
    drive::MotionCommands& c = s.commands;
    // A press whose reply was lost may still have reached the drive: the
    // release is written, and delivered, whatever became of it.
    const Result pressFailure = o.jogDirection > 0 ? c.jogIncPress() : c.jogDecPress();
    const bool held = pressFailure.ok() && sleepUnlessInterrupted(o.jogMs, interrupted);
    if (pressFailure.ok() && !held) return stopAfterInterrupt(s, "jog", err);
    const Result release = o.jogDirection > 0 ? c.jogIncRelease() : c.jogDecRelease();
    if (!pressFailure.ok())
        err << "jog: the jog was not confirmed by the drive: " << s.describe(pressFailure) << '\n';
    if (!stoppingDelivered(s, release, "jog", err) || !pressFailure.ok()) return 1;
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

// An alarm reset or a preset pulse, with the status and alarm words read in
// its middle as the window reads them.
int resetOrPreset(DriveSession& s, const CliOptions& o, bool preset, std::ostream& out,
                  std::ostream& err) {
    const char* command = preset ? "preset" : "reset";
    int32_t statusRead = 0;
    int32_t alarmRead = 0;
    const auto readBack = [&] {
        statusRead = s.live.readStatusWord();
        alarmRead = s.live.readAlarmWord();
    };
    const Result written = preset ? s.commands.preset(readBack) : s.commands.alarmReset(readBack);
    if (!writesOk(s, written, command, err)) return 1;
    if (!readOk(s, statusRead, "status word", command, err) ||
        !readOk(s, alarmRead, "alarm word", command, err))
        return 1;
    printWords(out, s.live.statusWord(), s.live.alarmWord(), languageOf(o));
    return preset ? printPosition(s, command, out, err) : 0;
}

// watch --csv: each value at the milliseconds since the start it was read,
// as the window's recording writes it; a marker where alarm bits rose.
class CsvRows {
public:
    CsvRows(std::ostream& out, bool on) : out_(out), on_(on) {}

    void header(const DriveSession& s, const CliOptions& o) {
        if (!on_) return;
        plot::RecordingHeader h;
        h.model = drive::modelName(s.identity.modelIndex, s.identity.brakeVariant != 0) +
                  drive::powerText(s.identity.powerIndex);
        h.softwareVersion = s.identity.swVersionText;
        h.line = o.port + " " + std::to_string(o.baud) + " baud " +
                 std::string(serial::parityName(o.parity)) + " node " + std::to_string(o.node);
        h.start = std::chrono::system_clock::now();
        out_ << plot::recordingHeaderText(h) << std::flush;
    }
    void sample(plot::Channel c, int32_t value) {
        if (on_) out_ << plot::sampleRow(c, {sinceStart(), value}) << std::flush;
    }
    void alarm(uint16_t word) {
        const auto rose = static_cast<uint16_t>(word & ~lastAlarm_);
        lastAlarm_ = word;
        if (!on_ || rose == 0) return;
        out_ << plot::markerRow({sinceStart(), "alarm " + hexText(rose, 4)}) << std::flush;
    }

private:
    int32_t sinceStart() const {
        return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start_)
                                        .count());
    }
    std::ostream& out_;
    bool on_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    uint16_t lastAlarm_ = 0;
};

// A watch between its ticks: the polling rotation's place, the values last
// read in it, and whether the drive is lost, as the window's polling keeps
// them.
class Watch {
public:
    Watch(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err)
        : s_(s), o_(o), out_(out), err_(err), csv_(out, o.csv) {
        csv_.header(s, o);
    }

    // A drive that stays away is looked for less often, from the sixth
    // failed attempt on, as the window does.
    uint32_t interval() const {
        return failedReconnects_ >= drive::failedReconnectsBeforeSlowTicks ? drive::slowPollTickMs
                                                                           : kTickMs;
    }
    void tick() {
        const drive::PollStep step = drive::nextPollStep(pollSlot_, commLost_);
        readExtra(step.extra);
        if (step.readPositionStatusAlarm) readWords();
    }
    bool lost() const { return commLost_; }

private:
    void readExtra(drive::ExtraRead extra) {
        int16_t value = 0;
        switch (extra) {
            case drive::ExtraRead::Current:
                current_ = s_.live.readCurrent(value) == 0 ? std::optional(value) : std::nullopt;
                if (current_) csv_.sample(plot::Channel::Current, *current_);
                break;
            case drive::ExtraRead::Speed:
                speed_ = s_.live.readSpeed(value) == 0 ? std::optional(value) : std::nullopt;
                if (speed_) csv_.sample(plot::Channel::Speed, *speed_);
                break;
            case drive::ExtraRead::Temperatures:
                // Read as the window's rotation reads it; a watch line does
                // not show the temperatures, the recording does.
                if (s_.live.readTemperatures(temperatures_, s_.identity.deviceProfile) == 0) {
                    csv_.sample(plot::Channel::MotorTemperature, temperatures_.motor);
                    csv_.sample(plot::Channel::ElectronicsTemperature, temperatures_.electronics);
                }
                break;
            case drive::ExtraRead::Reconnect: reconnect(); break;
            case drive::ExtraRead::None: break;
        }
    }

    // A line that went away (an adapter pulled out) is opened again by its
    // name before the drive is looked for on it.
    void reconnect() {
        const bool wasGone = s_.serial.lineGone(serial::SerialLink::activePort) ||
                             !s_.serial.isOpen(serial::SerialLink::activePort);
        if (!s_.recoverLine()) {
            ++failedReconnects_;
            return;
        }
        if (wasGone) err_ << "watch: port " << o_.port << " opened again\n";
        std::ostringstream quiet;
        if (s_.identify(quiet)) {
            commLost_ = false;
            failedReconnects_ = 0;
            err_ << "watch: the drive answers again\n";
        } else {
            ++failedReconnects_;
        }
    }

    // The position and the two words, and the tick's line.
    void readWords() {
        const int32_t r = s_.live.readPosition();
        if (r != 0) {
            if (!commLost_) err_ << "watch: the drive does not answer: " << s_.describe(r) << '\n';
            commLost_ = true;
        } else if (!commLost_) {
            csv_.sample(plot::Channel::Position, s_.live.actualPosition());
        }
        const int32_t statusRead = s_.live.readStatusWord();
        if (statusRead == 0 && !commLost_)
            csv_.sample(plot::Channel::StatusWord, s_.live.statusWord());
        const int32_t alarmRead = s_.live.readAlarmWord();
        if (alarmRead == 0 && !commLost_) {
            csv_.sample(plot::Channel::AlarmWord, s_.live.alarmWord());
            csv_.alarm(s_.live.alarmWord());
        }
        if (commLost_) return;
        // A word that could not be read is not printed as if it were current.
        if (statusRead != 0 || alarmRead != 0) {
            err_ << "watch: reading the " << (statusRead != 0 ? "status" : "alarm")
                 << " word failed: " << s_.describe(statusRead != 0 ? statusRead : alarmRead)
                 << "; line left out\n";
            return;
        }
        if (o_.csv) return;
        out_ << s_.live.actualPosition() << ' ' << shown(speed_) << ' ' << shown(current_) << ' '
             << hexText(s_.live.statusWord(), 4) << ' ' << hexText(s_.live.alarmWord(), 4)
             << std::endl;
    }

    static std::string shown(const std::optional<int16_t>& v) {
        return v ? std::to_string(*v) : std::string("-");
    }

    DriveSession& s_;
    const CliOptions& o_;
    std::ostream& out_;
    std::ostream& err_;
    CsvRows csv_;
    int32_t pollSlot_ = 0;
    bool commLost_ = false;
    int failedReconnects_ = 0;
    std::optional<int16_t> speed_;
    std::optional<int16_t> current_;
    drive::Temperatures temperatures_;
};

// One line per polling tick, the extra reads in the window's rotation;
// nothing is commanded (not even the end-of-command rule's write).
int watch(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
          const std::atomic<bool>* interrupted) {
    Watch w(s, o, out, err);
    for (int tick = 0; o.count == 0 || tick < o.count; ++tick) {
        if (tick > 0) {
            if (!sleepUnlessInterrupted(w.interval(), interrupted)) return exitInterrupted;
        } else if (interrupted != nullptr && interrupted->load()) {
            return exitInterrupted;
        }
        w.tick();
    }
    return w.lost() ? 1 : 0;
}

}  // namespace

int identifyCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream&,
                    const std::atomic<bool>*) {
    const auto& labels = i18n::infoLabels(languageOf(o));
    out << drive::buildInfoText(s.identity, {labels.model, labels.gearRatio, labels.fieldbus}).text
        << '\n';
    return 0;
}

int statusCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                  const std::atomic<bool>*) {
    return status(s, o, out, err);
}

int moveCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                const std::atomic<bool>* interrupted) {
    return move(s, o, out, err, interrupted);
}

int jogCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
               const std::atomic<bool>* interrupted) {
    return jog(s, o, out, err, interrupted);
}

int stopCommand(DriveSession& s, const CliOptions&, std::ostream&, std::ostream& err,
                const std::atomic<bool>*) {
    return stoppingDelivered(s, s.commands.stopPulse(), "stop", err) ? 0 : 1;
}

int emergencyCommand(DriveSession& s, const CliOptions&, std::ostream&, std::ostream& err,
                     const std::atomic<bool>*) {
    return stoppingDelivered(s, s.commands.emergency(), "emergency", err) ? 0 : 1;
}

int resetCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>*) {
    return resetOrPreset(s, o, false, out, err);
}

int presetCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                  const std::atomic<bool>*) {
    return resetOrPreset(s, o, true, out, err);
}

int watchCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>* interrupted) {
    return watch(s, o, out, err, interrupted);
}

}  // namespace selvane::cli
