// The run of a schedule on a fake clock: every sleep, drive operation, polling
// hold and display step is logged with the fake time at which it happened.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "schedule/runner.h"

namespace selvane::schedule {
namespace {

using Kind = DisplayStep::Kind;

const char* kindName(Kind k) {
    switch (k) {
        case Kind::ShowRunTarget: return "ShowRunTarget";
        case Kind::MarkStep: return "MarkStep";
        case Kind::ShowStepProgress: return "ShowStepProgress";
        case Kind::EndScheduleRun: return "EndScheduleRun";
    }
    return "?";
}

struct Event {
    uint64_t t;
    std::string what;  // sleep, hold, WriteTarget, SetStartBit, ..., or a display step
    int64_t value;
    bool held;  // the polling hold at that moment
};

// The drive reports the target reached moveMs after each start pulse began.
class FakeWorld final : public Sleeper, public ScheduleDrive, public PollingHold {
public:
    uint64_t moveMs = 300;
    uint64_t now = 0;
    bool held = false;
    std::vector<Event> log;
    StopRequest stop;

    // Runs fn once the fake clock has reached t (checked after each sleep).
    void at(uint64_t t, std::function<void()> fn) { actions_.emplace(t, std::move(fn)); }

    void sleepMs(uint32_t ms) override {
        add("sleep", ms);
        now += ms;
        while (!actions_.empty() && actions_.begin()->first <= now) {
            auto fn = std::move(actions_.begin()->second);
            actions_.erase(actions_.begin());
            fn();
        }
        // A run that never ends fails the test instead of hanging it.
        if (now > 10 * 60 * 1000 && !stop.requested()) {
            ADD_FAILURE() << "the run did not end";
            stop.press();
        }
    }
    int32_t WriteTarget(int32_t t) override { return add("WriteTarget", t); }
    int32_t SetStartBit(bool on) override {
        if (on) startedAt_ = static_cast<int64_t>(now);
        return add("SetStartBit", on);
    }
    int32_t SetStopBit(bool on) override { return add("SetStopBit", on); }
    bool ReadTargetReached() override {
        const bool arrived = startedAt_ >= 0 && now - static_cast<uint64_t>(startedAt_) >= moveMs;
        add("ReadTargetReached", arrived);
        return arrived;
    }
    void holdPolling(bool on) override {
        held = on;
        add("hold", on);
    }

    void run(const ScheduleSnapshot& s) {
        stop.arm();
        RunServices services{*this, *this, *this, stop,
                             [this](const DisplayStep& d) { add(kindName(d.kind), d.value); }};
        runSchedule(s, services);
    }

    // "t what value" lines of the events named.
    std::vector<std::string> lines(const std::vector<std::string>& names) const {
        std::vector<std::string> out;
        for (const Event& e : log) {
            for (const std::string& n : names)
                if (e.what == n)
                    out.push_back(std::to_string(e.t) + " " + e.what + " " +
                                  std::to_string(e.value));
        }
        return out;
    }
    std::vector<int64_t> values(const std::string& name) const {
        std::vector<int64_t> out;
        for (const Event& e : log)
            if (e.what == name) out.push_back(e.value);
        return out;
    }
    // Lengths of the stop pulses: from each SetStopBit(true) to the next
    // SetStopBit(false).
    std::vector<uint64_t> stopPulses() const {
        std::vector<uint64_t> out;
        uint64_t began = 0;
        for (const Event& e : log) {
            if (e.what != "SetStopBit") continue;
            if (e.value == 1)
                began = e.t;
            else
                out.push_back(e.t - began);
        }
        return out;
    }

private:
    int32_t add(const std::string& what, int64_t value) {
        log.push_back({now, what, value, held});
        return 0;
    }
    int64_t startedAt_ = -1;
    std::multimap<uint64_t, std::function<void()>> actions_;
};

ScheduleSnapshot snapshot(bool loop, std::vector<std::pair<int32_t, int32_t>> steps) {
    ScheduleSnapshot s;
    s.loop = loop;
    s.count = static_cast<int32_t>(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        s.target[i] = steps[i].first;
        s.wait[i] = steps[i].second;
    }
    return s;
}

void expectEndedOnce(const FakeWorld& w) {
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.back().what, "EndScheduleRun");
    EXPECT_EQ(w.values("EndScheduleRun").size(), 1u);
}

TEST(ScheduleRunner, SingleRunOfTwoSteps) {
    FakeWorld w;
    w.run(snapshot(false, {{1000, 1}, {-2000, 0}}));
    const std::vector<std::string> expected = {
        "0 ShowRunTarget 1000",
        "0 WriteTarget 1000",
        "0 SetStartBit 1",
        "0 sleep 20",
        "20 SetStartBit 0",
        "20 ReadTargetReached 0",
        "20 sleep 100",
        "120 ReadTargetReached 0",
        "120 sleep 100",
        "220 ReadTargetReached 0",
        "220 sleep 100",
        "320 ReadTargetReached 1",
        "320 MarkStep 0",
        "320 ShowStepProgress 0",
        "320 sleep 200",
        "520 ShowStepProgress 0",
        "520 sleep 200",
        "720 ShowStepProgress 20",
        "720 sleep 200",
        "920 ShowStepProgress 40",
        "920 sleep 200",
        "1120 ShowStepProgress 60",
        "1120 sleep 200",
        "1320 ShowStepProgress 80",
        "1320 ShowStepProgress -1",
        "1320 ShowRunTarget -2000",
        "1320 WriteTarget -2000",
        "1320 SetStartBit 1",
        "1320 sleep 20",
        "1340 SetStartBit 0",
        "1340 ReadTargetReached 0",
        "1340 sleep 100",
        "1440 ReadTargetReached 0",
        "1440 sleep 100",
        "1540 ReadTargetReached 0",
        "1540 sleep 100",
        "1640 ReadTargetReached 1",
        "1640 MarkStep 1",
        "1640 ShowStepProgress 0",
        "1640 ShowStepProgress -1",
        "1640 EndScheduleRun 0",
    };
    EXPECT_EQ(
        w.lines({"sleep", "hold", "WriteTarget", "SetStartBit", "SetStopBit", "ReadTargetReached",
                 "ShowRunTarget", "MarkStep", "ShowStepProgress", "EndScheduleRun"}),
        expected);
}

TEST(ScheduleRunner, DwellAndProgressForEachWaitingTime) {
    struct Case {
        bool loop;
        int32_t wait;
        std::vector<int64_t> progress;  // of the first step
        uint64_t dwellMs;
    };
    const Case cases[] = {
        {false, 1, {0, 0, 20, 40, 60, 80, -1}, 1000},
        {false, 2, {0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, -1}, 2000},
        {false, 0, {0, -1}, 0},
        {false, -5, {0, -1}, 0},
        // A loop run shows the bar with the first tick.
        {true, 1, {0, 20, 40, 60, 80, -1}, 1000},
        {true, -5, {-1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loop ? "loop" : "single") + " wait " + std::to_string(c.wait));
        FakeWorld w;
        // A loop run goes on until stopped: STOP once the first step is done.
        if (c.loop) w.at(2100, [&w] { w.stop.togglePress(); });
        w.run(snapshot(c.loop, {{10, c.wait}}));
        std::vector<int64_t> progress;
        uint64_t marked = 0, hidden = 0;
        for (const Event& e : w.log) {
            if (e.what == "MarkStep" && e.value == 0 && marked == 0) marked = e.t;
            if (e.what == "ShowStepProgress") {
                progress.push_back(e.value);
                if (e.value == -1) {
                    hidden = e.t;
                    break;
                }
            }
        }
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(hidden - marked, c.dwellMs);
        expectEndedOnce(w);
    }
}

TEST(ScheduleRunner, StopEndsTheRunWithItsStopPulses) {
    struct Case {
        const char* what;
        bool loop;
        uint64_t moveMs;
        uint64_t stopAt;
        std::vector<uint64_t> pulses;
        std::vector<int64_t> marks;  // MarkStep values posted
    };
    // Two steps; the first is reached 300 ms (or 5 s) after its start pulse
    // and dwells 1 s.
    const Case cases[] = {
        // Reached at 320, dwell 320..1320: the tick ending at 520 sees STOP.
        {"single, during a dwell", false, 300, 500, {50}, {0}},
        // Arrival polled at 120 and 220: STOP seen at 220 while moving.
        {"single, while moving", false, 300, 150, {20, 50}, {}},
        // Reached at 1050 (loop polls every second), dwell 1050..2050.
        {"loop, during a dwell", true, 300, 1300, {50}, {0}},
        {"loop, while moving", true, 5000, 500, {50, 50}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWorld w;
        w.moveMs = c.moveMs;
        w.at(c.stopAt, [&w] { w.stop.togglePress(); });
        w.run(snapshot(c.loop, {{1000, 1}, {2000, 1}}));
        EXPECT_EQ(w.stopPulses(), c.pulses);
        EXPECT_EQ(w.values("MarkStep"), c.marks);
        // The second step is never commanded.
        EXPECT_EQ(w.values("WriteTarget"), std::vector<int64_t>{1000});
        // The run ends within one tick of the stop, after its pulses.
        uint64_t pulsesMs = 0;
        for (uint64_t p : c.pulses) pulsesMs += p;
        EXPECT_LE(w.log.back().t, c.stopAt + (c.loop ? 1000 : 200) + pulsesMs);
        expectEndedOnce(w);
    }
}

TEST(ScheduleRunner, SecondStopPressWithdrawsTheRequest) {
    FakeWorld w;
    w.stop.togglePress();  // outside a run STOP requests nothing
    EXPECT_FALSE(w.stop.requested());
    // Both presses fall in the 100 ms pause between two arrival reads.
    w.at(130, [&w] { w.stop.togglePress(); });
    w.at(140, [&w] {
        EXPECT_TRUE(w.stop.requested());
        w.stop.togglePress();
    });
    w.run(snapshot(false, {{1000, 1}, {2000, 0}}));
    EXPECT_FALSE(w.stop.requested());
    EXPECT_TRUE(w.stopPulses().empty());
    EXPECT_EQ(w.values("MarkStep"), (std::vector<int64_t>{0, 1}));
    expectEndedOnce(w);
}

TEST(ScheduleRunner, LoopResetsTheMarksAfterTheLastStep) {
    FakeWorld w;
    // Passes of 2 × 1050 ms: stop in the third pass.
    w.at(4500, [&w] { w.stop.togglePress(); });
    w.run(snapshot(true, {{1000, 0}, {-1000, 0}}));
    EXPECT_EQ(w.values("MarkStep"), (std::vector<int64_t>{0, 1, -1, 0, 1, -1, 0}));
    EXPECT_EQ(w.values("ShowRunTarget"), (std::vector<int64_t>{1000, -1000, 1000, -1000, 1000}));
    // Each MarkStep(-1) comes before the first step is commanded again.
    std::vector<std::string> order;
    for (const Event& e : w.log)
        if (e.what == "MarkStep" || e.what == "ShowRunTarget")
            order.push_back(e.what + " " + std::to_string(e.value));
    EXPECT_EQ(order[3], "MarkStep 1");
    EXPECT_EQ(order[4], "MarkStep -1");
    EXPECT_EQ(order[5], "ShowRunTarget 1000");
    expectEndedOnce(w);
}

TEST(ScheduleRunner, PollingHeldOnlyAroundTheLoopRunsTransactions) {
    struct Case {
        const char* what;
        bool loop;
        uint64_t moveMs;
        uint64_t stopAt;
    };
    const Case cases[] = {
        {"single, stopped in a dwell", false, 300, 2000},
        {"single, stopped while moving", false, 5000, 2000},
        {"loop, stopped in a dwell", true, 300, 1300},
        {"loop, stopped while moving", true, 5000, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWorld w;
        w.moveMs = c.moveMs;
        w.at(c.stopAt, [&w] { w.stop.togglePress(); });
        w.run(snapshot(c.loop, {{1000, 2}, {2000, 2}}));
        ASSERT_FALSE(w.stopPulses().empty());
        if (!c.loop) {
            EXPECT_TRUE(w.values("hold").empty());
            continue;
        }
        bool held = false;
        for (const Event& e : w.log) {
            if (e.what == "hold") {
                EXPECT_NE(e.value != 0, held) << "hold " << e.value << " at " << e.t;
                held = e.value != 0;
            } else if (e.what == "sleep") {
                // Pulses are held; the pauses between arrival reads and the
                // dwell ticks are not.
                EXPECT_EQ(e.held, e.value == 50) << "sleep " << e.value << " at " << e.t;
            } else if (e.what == "WriteTarget" || e.what == "SetStartBit" ||
                       e.what == "SetStopBit" || e.what == "ReadTargetReached") {
                EXPECT_TRUE(e.held) << e.what << " at " << e.t;
            }
        }
        EXPECT_FALSE(held);
    }
}

TEST(ScheduleRunner, SnapshotConvertsAllTwelveTexts) {
    ScheduleEditor e;
    e.add();
    e.setLoop(true);
    for (int s = 0; s < maxSteps; ++s) {
        e.setTargetText(s, std::to_string(-1000 * s));
        e.setWaitText(s, std::to_string(s));
    }
    const auto snap = takeSnapshot(e);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->count, 2);
    EXPECT_TRUE(snap->loop);
    EXPECT_EQ(snap->target[5], -5000);
    EXPECT_EQ(snap->wait[4], 4);
    e.setWaitText(5, "soon");
    EXPECT_FALSE(takeSnapshot(e));
}

}  // namespace
}  // namespace selvane::schedule
