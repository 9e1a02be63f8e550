#include "schedule/runner.h"

#include "common/strict_int.h"

namespace selvane::schedule {
namespace {

using Kind = DisplayStep::Kind;

class Run {
public:
    Run(const ScheduleSnapshot& s, RunServices& services)
        : s_(s), drive_(services.drive), services_(services) {}

    void single();
    void loop();

private:
    bool stop() const { return services_.stop.requested(); }
    void sleep(uint32_t ms) { services_.sleeper.sleepMs(ms); }
    void post(Kind kind, int32_t value = 0) { services_.post(DisplayStep{kind, value}); }
    void hold(bool on) { services_.polling.holdPolling(on); }

    void stopPulse(uint32_t ms) {
        drive_.SetStopBit(true);
        sleep(ms);
        drive_.SetStopBit(false);
    }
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
};

void Run::single() {
    int32_t i = 0;
    while (!stop() && i < s_.count) {
        post(Kind::ShowRunTarget, target(i));
        drive_.WriteTarget(target(i));
        drive_.SetStartBit(true);
        sleep(20);
        drive_.SetStartBit(false);

        bool arrived = drive_.ReadTargetReached();
        while (!stop() && !arrived) {
            sleep(100);
            arrived = drive_.ReadTargetReached();
        }
        if (!arrived) {
            // Stopped while moving.
            stopPulse(20);
            i = s_.count;
        } else {
            post(Kind::MarkStep, i);
            post(Kind::ShowStepProgress, 0);
            dwell(wait(i));
            ++i;
            post(Kind::ShowStepProgress, -1);
        }
        if (stop()) {
            stopPulse(50);
            i = s_.count;
        }
    }
}

void Run::loop() {
    int32_t i = 0;
    while (!stop()) {
        post(Kind::ShowRunTarget, target(i));
        hold(true);
        drive_.WriteTarget(target(i));
        drive_.SetStartBit(true);
        sleep(50);
        drive_.SetStartBit(false);
        bool arrived = drive_.ReadTargetReached();
        hold(false);

        while (!stop() && !arrived) {
            sleep(1000);
            hold(true);
            arrived = drive_.ReadTargetReached();
            hold(false);
        }
        if (!arrived) {
            hold(true);
            stopPulse(50);
            hold(false);
        } else {
            post(Kind::MarkStep, i);
            dwell(wait(i));
            post(Kind::ShowStepProgress, -1);
            if (++i == s_.count) {
                i = 0;
                post(Kind::MarkStep, -1);
            }
        }
        if (stop()) {
            hold(true);
            stopPulse(50);
            hold(false);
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

void runSchedule(const ScheduleSnapshot& snapshot, RunServices& services) {
    // The step index must stay inside the six steps, also round a loop.
    if (snapshot.count >= 1 && snapshot.count <= maxSteps) {
        Run run(snapshot, services);
        if (snapshot.loop)
            run.loop();
        else
            run.single();
    }
    services.post(DisplayStep{Kind::EndScheduleRun, 0});
}

}  // namespace selvane::schedule
