#include "schedule/runner.h"

#include "common/strict_int.h"

namespace selvane::schedule {
namespace {

using Kind = DisplayStep::Kind;
using Reason = RunEnd::Reason;

class Run {
public:
    Run(const ScheduleSnapshot& s, RunServices& services)
        : s_(s), drive_(services.drive), services_(services) {}

    RunEnd single();
    RunEnd loop();

private:
    // The polling hold of a loop run, around the runner's own transactions
    // and pulses; a single run never holds the polling.
    class Held {
    public:
        explicit Held(Run& run) : run_(run) {
            if (run_.s_.loop) run_.services_.polling.holdPolling(true);
        }
        ~Held() {
            if (run_.s_.loop) run_.services_.polling.holdPolling(false);
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        Run& run_;
    };

    bool stop() const { return services_.stop.requested(); }
    void sleep(uint32_t ms) { services_.sleeper.sleepMs(ms); }
    void post(Kind kind, int32_t value = 0) { services_.post(DisplayStep{kind, value}); }

    // Writes step i's target and gives its start pulse (pulseMs wide);
    // false when a write did not reach the drive (the end is noted).
    bool command(int32_t i, uint32_t pulseMs);
    // One status read: false when the drive did not answer or reports an
    // alarm while no stop is asked for (the end is noted).
    bool readArrival(bool& reached);
    bool noteFailure(Reason reason, int32_t result) {
        end_.reason = reason;
        end_.result = result;
        return false;
    }
    // The end of a run that failed: the start bit taken down when its pulse
    // may have been left high, one stop pulse, the alarm named.
    RunEnd failed();
    RunEnd ended(Reason reason) {
        end_.reason = reason;
        return end_;
    }

    // A write of a stop pulse, tried again while it fails; the last result.
    template <typename Write>
    int32_t deliver(Write write) {
        int32_t result = write();
        for (int tries = 1; result != 0 && tries < stopAttempts; ++tries) {
            sleep(stopRetryMs);
            result = write();
        }
        return result;
    }
    void stopPulse(uint32_t ms);

    // The waiting time of a step: wait × 5 ticks of 200 ms, each followed by
    // the percentage of the dwell already passed. 64-bit so that no waiting
    // time can overflow the tick count.
    void dwell(int32_t wait) {
        for (int64_t j = 0; j / 5 < wait && !stop(); ++j) {
            sleep(200);
            post(Kind::ShowStepProgress, static_cast<int32_t>(j * 20 / wait));
        }
    }
    int32_t target(int32_t i) const { return s_.target[static_cast<std::size_t>(i)]; }
    int32_t wait(int32_t i) const { return s_.wait[static_cast<std::size_t>(i)]; }

    const ScheduleSnapshot& s_;
    ScheduleDrive& drive_;
    RunServices& services_;
    RunEnd end_;
    // A start pulse whose write failed may have left bit 6 set in the drive.
    bool startBitMayBeSet_ = false;
};

bool Run::command(int32_t i, uint32_t pulseMs) {
    end_.step = i;
    end_.target = target(i);
    const int32_t written = drive_.WriteTarget(target(i));
    // The drive would go to the target it still holds: no start pulse.
    if (written != 0) return noteFailure(Reason::TargetNotTaken, written);
    const int32_t set = drive_.SetStartBit(true);
    if (set != 0) {
        startBitMayBeSet_ = true;
        return noteFailure(Reason::StartNotTaken, set);
    }
    sleep(pulseMs);
    const int32_t cleared = drive_.SetStartBit(false);
    if (cleared != 0) {
        startBitMayBeSet_ = true;
        return noteFailure(Reason::StartNotTaken, cleared);
    }
    return true;
}

bool Run::readArrival(bool& reached) {
    const StatusRead status = drive_.ReadTargetReached();
    if (!status.answered()) return noteFailure(Reason::DriveLost, status.result);
    if (status.alarm() && !stop()) return noteFailure(Reason::Alarm, 0);
    reached = status.targetReached();
    return true;
}

void Run::stopPulse(uint32_t ms) {
    // Once a stop could not be delivered the drive is not answering: more
    // pulses would only add their tries.
    if (end_.stopFailed()) return;
    const int32_t down = deliver([this] { return drive_.SetStopBit(true); });
    if (down != 0) {
        // The stop bit stays as it is: nothing confirms that the drive took
        // the stop, and a write that ends the pulse would not make the axis
        // any safer.
        end_.stop = RunEnd::Stop::NotTaken;
        end_.stopResult = down;
        return;
    }
    sleep(ms);
    const int32_t up = deliver([this] { return drive_.SetStopBit(false); });
    if (up != 0) {
        end_.stop = RunEnd::Stop::NotReleased;
        end_.stopResult = up;
        return;
    }
    end_.stop = RunEnd::Stop::Delivered;
}

RunEnd Run::failed() {
    const Held held(*this);
    // Tried once: the stop pulse that follows is what stops the axis, and it
    // is tried again until it gets through. The failure it would report is
    // the one already noted.
    if (startBitMayBeSet_) (void)drive_.SetStartBit(false);
    stopPulse(50);
    if (end_.reason == Reason::Alarm) end_.alarmRead = drive_.ReadAlarmWord(end_.alarmWord);
    return end_;
}

// The stop request is looked at once at the top of each step, where the same
// look decides both the stop pulse and the end of the run: a press that comes
// after the last step's check and before the next step is commanded still
// gets its pulse, and no step is commanded after it.
RunEnd Run::single() {
    bool commanded = false;
    bool stoppedMoving = false;
    int32_t i = 0;
    for (;;) {
        if (stop()) {
            if (commanded) stopPulse(50);
            return ended(Reason::Stopped);
        }
        // A stop withdrawn by a second press after the first pulse still
        // ends a single run.
        if (stoppedMoving) return ended(Reason::Stopped);
        if (i >= s_.count) return ended(Reason::Completed);

        post(Kind::ShowRunTarget, target(i));
        bool reached = false;
        if (!command(i, 20) || !readArrival(reached)) return failed();
        commanded = true;
        while (!stop() && !reached) {
            sleep(100);
            if (!readArrival(reached)) return failed();
        }
        if (!reached) {
            // Stopped while moving.
            stopPulse(20);
            stoppedMoving = true;
        } else {
            post(Kind::MarkStep, i);
            post(Kind::ShowStepProgress, 0);
            dwell(wait(i));
            ++i;
            post(Kind::ShowStepProgress, -1);
        }
    }
}

RunEnd Run::loop() {
    bool commanded = false;
    int32_t i = 0;
    for (;;) {
        if (stop()) {
            if (commanded) {
                const Held held(*this);
                stopPulse(50);
            }
            return ended(Reason::Stopped);
        }

        post(Kind::ShowRunTarget, target(i));
        bool reached = false;
        bool answered = false;
        {
            const Held held(*this);
            answered = command(i, 50) && readArrival(reached);
        }
        if (!answered) return failed();
        commanded = true;

        while (!stop() && !reached) {
            sleep(1000);
            {
                const Held held(*this);
                answered = readArrival(reached);
            }
            if (!answered) return failed();
        }
        if (!reached) {
            // Stopped while moving; a stop withdrawn after this pulse lets
            // the loop go on with the same step.
            const Held held(*this);
            stopPulse(50);
        } else {
            post(Kind::MarkStep, i);
            dwell(wait(i));
            post(Kind::ShowStepProgress, -1);
            if (++i == s_.count) {
                i = 0;
                post(Kind::MarkStep, -1);
            }
        }
    }
}

}  // namespace

std::optional<ScheduleSnapshot> takeSnapshot(const ScheduleEditor& editor) {
    ScheduleSnapshot s;
    for (int step = 0; step < maxSteps; ++step) {
        const auto target = tryParseInt(editor.targetText(step));
        const auto wait = tryParseInt(editor.waitText(step));
        if (!target || !wait) return std::nullopt;
        s.target[static_cast<std::size_t>(step)] = *target;
        s.wait[static_cast<std::size_t>(step)] = *wait;
    }
    s.count = editor.stepCount();
    s.loop = editor.loop();
    return s;
}

RunEnd runSchedule(const ScheduleSnapshot& snapshot, RunServices& services) {
    RunEnd end;
    // The step index must stay inside the six steps, also round a loop.
    if (snapshot.count >= 1 && snapshot.count <= maxSteps) {
        Run run(snapshot, services);
        end = snapshot.loop ? run.loop() : run.single();
    }
    services.post(DisplayStep{Kind::EndScheduleRun, 0});
    return end;
}

}  // namespace selvane::schedule
