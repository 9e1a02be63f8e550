// The run of a schedule on a fake clock: every sleep, drive operation, polling
// hold and display step is logged with the fake time at which it happened.
#include <gtest/gtest.h>

#include <algorithm>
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
// Every operation answers (0) unless a test plants a failure for it.
class FakeWorld final : public Sleeper, public ScheduleDrive, public PollingHold {
public:
    uint64_t moveMs = 300;
    uint64_t now = 0;
    bool held = false;
    std::vector<Event> log;
    StopRequest stop;
    // From this time on the status word says "Alarm occurred" (bit 5) and
    // the alarm word reads alarmWord.
    uint64_t alarmFrom = UINT64_MAX;
    uint16_t alarmWord = 0;

    // The calls of an operation ("WriteTarget", "SetStartBit 1",
    // "SetStartBit 0", "SetStopBit 1", "SetStopBit 0", "ReadTargetReached",
    // "ReadAlarmWord") from the nth (1-based) on, `times` of them, return
    // result.
    void fail(const std::string& op, int nth, int32_t result, int times = 1) {
        for (int k = 0; k < times; ++k) planted_[op][nth + k] = result;
    }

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
    Result WriteTarget(int32_t t) override { return add("WriteTarget", t, "WriteTarget"); }
    Result SetStartBit(bool on) override {
        const int32_t r = add("SetStartBit", on, on ? "SetStartBit 1" : "SetStartBit 0");
        if (on && r == 0) startedAt_ = static_cast<int64_t>(now);
        return r;
    }
    Result SetStopBit(bool on) override {
        return add("SetStopBit", on, on ? "SetStopBit 1" : "SetStopBit 0");
    }
    StatusRead ReadTargetReached() override {
        const bool arrived = startedAt_ >= 0 && now - static_cast<uint64_t>(startedAt_) >= moveMs;
        const int32_t r = add("ReadTargetReached", arrived, "ReadTargetReached");
        if (r != 0) return {r};
        return {0, static_cast<uint16_t>((arrived ? 0x100 : 0) | (now >= alarmFrom ? 0x20 : 0))};
    }
    Result ReadAlarmWord(uint16_t& word) override {
        const int32_t r = add("ReadAlarmWord", 0, "ReadAlarmWord");
        if (r == 0) word = alarmWord;
        return r;
    }
    void holdPolling(bool on) override {
        held = on;
        add("hold", on);
    }

    RunEnd run(const ScheduleSnapshot& s) {
        stop.arm();
        RunServices services{*this, *this, *this, stop,
                             [this](const DisplayStep& d) { add(kindName(d.kind), d.value); }};
        return runSchedule(s, services);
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
    int32_t add(const std::string& what, int64_t value, const std::string& op = {}) {
        log.push_back({now, what, value, held});
        if (op.empty()) return 0;
        const int call = ++calls_[op];
        const auto planted = planted_[op].find(call);
        return planted == planted_[op].end() ? 0 : planted->second;
    }
    int64_t startedAt_ = -1;
    std::multimap<uint64_t, std::function<void()>> actions_;
    std::map<std::string, std::map<int, int32_t>> planted_;
    std::map<std::string, int> calls_;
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
    const RunEnd end = w.run(snapshot(false, {{1000, 1}, {-2000, 0}}));
    EXPECT_EQ(end.reason, RunEnd::Reason::Completed);
    EXPECT_FALSE(end.failed());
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
        const RunEnd end = w.run(snapshot(c.loop, {{1000, 1}, {2000, 1}}));
        EXPECT_EQ(end.reason, RunEnd::Reason::Stopped);
        EXPECT_EQ(end.stop, RunEnd::Stop::Delivered);
        EXPECT_FALSE(end.failed());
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

// No reply, as the transaction reports it: response bytes missing.
constexpr int32_t kNoReply = 0x200C000;

using Reason = RunEnd::Reason;

// "what value" of the drive operations and sleeps from the index-th drive
// operation on (0-based, counting WriteTarget, SetStartBit, SetStopBit,
// ReadTargetReached and ReadAlarmWord), up to the end of the run.
std::vector<std::string> tailFrom(const FakeWorld& w, std::size_t index) {
    static const std::vector<std::string> ops = {"WriteTarget", "SetStartBit", "SetStopBit",
                                                 "ReadTargetReached", "ReadAlarmWord"};
    std::vector<std::string> out;
    std::size_t seen = 0;
    for (const Event& e : w.log) {
        const bool op = std::find(ops.begin(), ops.end(), e.what) != ops.end();
        if (op) ++seen;
        if (seen <= index) continue;
        if (op || e.what == "sleep" || e.what == "EndScheduleRun")
            out.push_back(e.what + " " + std::to_string(e.value));
    }
    return out;
}

// The index of the nth (1-based) call of an operation among the drive
// operations.
std::size_t opIndex(const FakeWorld& w, const std::string& what, int64_t value, int nth) {
    static const std::vector<std::string> ops = {"WriteTarget", "SetStartBit", "SetStopBit",
                                                 "ReadTargetReached", "ReadAlarmWord"};
    std::size_t index = 0;
    for (const Event& e : w.log) {
        if (std::find(ops.begin(), ops.end(), e.what) == ops.end()) continue;
        if (e.what == what && (value < 0 || e.value == value) && --nth == 0) return index;
        ++index;
    }
    ADD_FAILURE() << what << " not called";
    return index;
}

// In a loop run every drive operation, and the pause inside a pulse, happen
// with the polling held; the pauses between them and the dwell ticks do not.
void expectHeldAroundTheLoopsOperations(const FakeWorld& w) {
    for (const Event& e : w.log) {
        if (e.what == "sleep") {
            EXPECT_EQ(e.held, e.value == 50) << "sleep " << e.value << " at " << e.t;
        } else if (e.what == "WriteTarget" || e.what == "SetStartBit" || e.what == "SetStopBit" ||
                   e.what == "ReadTargetReached" || e.what == "ReadAlarmWord") {
            EXPECT_TRUE(e.held) << e.what << " at " << e.t;
        }
    }
    EXPECT_FALSE(w.held);
}

// Two steps, 1000 then 2000, each reached 300 ms after its start pulse and
// dwelling 1 s. A write of a step that does not reach the drive sends no
// start pulse (or takes down the one whose echo was lost) and ends the run
// with one 50 ms stop pulse.
TEST(ScheduleRunner, AStepWhoseTargetOrStartPulseFailsEndsTheRunWithoutStarting) {
    struct Case {
        const char* what;
        bool loop;
        const char* op;  // the operation that fails: its call-th call
        int64_t value;   // SetStartBit's argument; -1 for WriteTarget
        int call;
        Reason reason;
        int32_t step;
        std::vector<std::string> tail;  // from the failing call on
        std::vector<int64_t> marks;
    };
    auto thenStopPulse = [](std::vector<std::string> head) {
        for (const char* s : {"SetStopBit 1", "sleep 50", "SetStopBit 0", "EndScheduleRun 0"})
            head.push_back(s);
        return head;
    };
    const Case cases[] = {
        {"single, step 1's target",
         false,
         "WriteTarget",
         -1,
         1,
         Reason::TargetNotTaken,
         0,
         thenStopPulse({"WriteTarget 1000"}),
         {}},
        {"single, step 2's target",
         false,
         "WriteTarget",
         -1,
         2,
         Reason::TargetNotTaken,
         1,
         thenStopPulse({"WriteTarget 2000"}),
         {0}},
        // The start bit may have been set with only the echo lost: taken
        // down again before the stop pulse.
        {"single, step 2's start bit set",
         false,
         "SetStartBit",
         1,
         2,
         Reason::StartNotTaken,
         1,
         thenStopPulse({"SetStartBit 1", "SetStartBit 0"}),
         {0}},
        {"single, step 1's start bit cleared",
         false,
         "SetStartBit",
         0,
         1,
         Reason::StartNotTaken,
         0,
         thenStopPulse({"SetStartBit 0", "SetStartBit 0"}),
         {}},
        {"loop, step 2's target",
         true,
         "WriteTarget",
         -1,
         2,
         Reason::TargetNotTaken,
         1,
         thenStopPulse({"WriteTarget 2000"}),
         {0}},
        {"loop, step 1's start bit set in the second pass",
         true,
         "SetStartBit",
         1,
         3,
         Reason::StartNotTaken,
         0,
         thenStopPulse({"SetStartBit 1", "SetStartBit 0"}),
         {0, 1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWorld w;
        const std::string op =
            c.value < 0 ? std::string(c.op) : std::string(c.op) + " " + std::to_string(c.value);
        w.fail(op, c.call, kNoReply);
        const RunEnd end = w.run(snapshot(c.loop, {{1000, 1}, {2000, 1}}));
        EXPECT_EQ(end.reason, c.reason);
        EXPECT_EQ(end.step, c.step);
        EXPECT_EQ(end.target, c.step == 0 ? 1000 : 2000);
        EXPECT_EQ(end.result, kNoReply);
        EXPECT_EQ(end.stop, RunEnd::Stop::Delivered);
        EXPECT_TRUE(end.failed());
        EXPECT_EQ(tailFrom(w, opIndex(w, c.op, c.value, c.call)), c.tail);
        EXPECT_EQ(w.values("MarkStep"), c.marks);
        EXPECT_EQ(w.stopPulses(), std::vector<uint64_t>{50});
        if (c.loop) expectHeldAroundTheLoopsOperations(w);
        expectEndedOnce(w);
    }
}

// A status read that gets no good answer is a lost drive; a status word with
// "Alarm occurred" an alarm: either ends the run with one 50 ms stop pulse,
// the alarm then read and named. An alarm that comes up during a dwell is
// seen at the next step's first status read.
TEST(ScheduleRunner, ALostDriveOrAnAlarmEndsTheRunAfterItsStopPulse) {
    struct Case {
        const char* what;
        bool loop;
        int failedRead;      // nth status read gets no reply (0: none)
        uint64_t alarmFrom;  // fake time the alarm comes up
        bool alarmReadFails;
        Reason reason;
        int32_t step;
        std::vector<std::string> tail;  // from the last status read on
        std::vector<int64_t> marks;
    };
    const uint64_t never = UINT64_MAX;
    const Case cases[] = {
        // Reads at 20, 120 (failed).
        {"single, lost while moving",
         false,
         2,
         never,
         false,
         Reason::DriveLost,
         0,
         {"ReadTargetReached 0", "SetStopBit 1", "sleep 50", "SetStopBit 0", "EndScheduleRun 0"},
         {}},
        // Reads at 50 and 1050.
        {"loop, lost while moving",
         true,
         2,
         never,
         false,
         Reason::DriveLost,
         0,
         {"ReadTargetReached 0", "SetStopBit 1", "sleep 50", "SetStopBit 0", "EndScheduleRun 0"},
         {}},
        {"single, alarm while moving",
         false,
         0,
         150,
         false,
         Reason::Alarm,
         0,
         {"ReadTargetReached 0", "SetStopBit 1", "sleep 50", "SetStopBit 0", "ReadAlarmWord 0",
          "EndScheduleRun 0"},
         {}},
        // Step 1 reached at 320, dwell to 1320: step 2 is commanded, and its
        // first status read sees the alarm.
        {"single, alarm during a dwell",
         false,
         0,
         500,
         false,
         Reason::Alarm,
         1,
         {"ReadTargetReached 0", "SetStopBit 1", "sleep 50", "SetStopBit 0", "ReadAlarmWord 0",
          "EndScheduleRun 0"},
         {0}},
        {"loop, alarm while moving",
         true,
         0,
         500,
         false,
         Reason::Alarm,
         0,
         {"ReadTargetReached 0", "SetStopBit 1", "sleep 50", "SetStopBit 0", "ReadAlarmWord 0",
          "EndScheduleRun 0"},
         {}},
        {"single, alarm word not read",
         false,
         0,
         150,
         true,
         Reason::Alarm,
         0,
         {"ReadTargetReached 0", "SetStopBit 1", "sleep 50", "SetStopBit 0", "ReadAlarmWord 0",
          "EndScheduleRun 0"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWorld w;
        w.moveMs = c.loop ? 2500 : 300;
        w.alarmFrom = c.alarmFrom;
        w.alarmWord = 0x0080;  // overcurrent
        if (c.failedRead > 0) w.fail("ReadTargetReached", c.failedRead, kNoReply);
        if (c.alarmReadFails) w.fail("ReadAlarmWord", 1, kNoReply);
        const RunEnd end = w.run(snapshot(c.loop, {{1000, 1}, {2000, 1}}));
        EXPECT_EQ(end.reason, c.reason);
        EXPECT_EQ(end.step, c.step);
        EXPECT_EQ(end.stop, RunEnd::Stop::Delivered);
        EXPECT_TRUE(end.failed());
        if (c.reason == Reason::DriveLost) {
            EXPECT_EQ(end.result, kNoReply);
        }
        if (c.reason == Reason::Alarm) {
            EXPECT_EQ(end.alarmRead, c.alarmReadFails ? kNoReply : 0);
            EXPECT_EQ(end.alarmWord, c.alarmReadFails ? 0 : 0x0080);
        }
        const std::size_t reads = w.values("ReadTargetReached").size();
        EXPECT_EQ(tailFrom(w, opIndex(w, "ReadTargetReached", -1, static_cast<int>(reads))),
                  c.tail);
        EXPECT_EQ(w.values("MarkStep"), c.marks);
        // No step is commanded after the one that failed.
        EXPECT_EQ(w.values("WriteTarget").size(), static_cast<std::size_t>(c.step + 1));
        if (c.loop) expectHeldAroundTheLoopsOperations(w);
        expectEndedOnce(w);
    }
}

// An emergency stop raises an alarm itself: with the stop already asked for,
// the run ends as for STOP (two pulses while moving), not as an alarm.
TEST(ScheduleRunner, AlarmWithTheStopAlreadyRequestedEndsAsAStop) {
    FakeWorld w;
    w.alarmFrom = 150;
    w.at(150, [&w] { w.stop.press(); });
    const RunEnd end = w.run(snapshot(false, {{1000, 1}, {2000, 1}}));
    EXPECT_EQ(end.reason, Reason::Stopped);
    EXPECT_FALSE(end.failed());
    EXPECT_EQ(w.stopPulses(), (std::vector<uint64_t>{20, 50}));
    EXPECT_TRUE(w.values("ReadAlarmWord").empty());
    expectEndedOnce(w);
}

// Each write of a stop pulse is checked. One that fails is tried again, up
// to ten tries 100 ms apart; a stop that still did not reach the drive is
// reported and no further stop pulse is sent (the drive is not answering).
TEST(ScheduleRunner, StopWritesAreTriedAgainAndReportedWhenTheyFail) {
    struct Case {
        const char* what;
        const char* op;  // fails from its first call
        int times;
        RunEnd::Stop stop;
        int stopWrites;   // SetStopBit 1 calls
        int releases;     // SetStopBit 0 calls
        int retryPauses;  // 100 ms pauses after the stop was asked for
    };
    const Case cases[] = {
        // Stopped while moving: two pulses; the first one's stopping write
        // gets through at its fourth try.
        {"stopping write lost three times", "SetStopBit 1", 3, RunEnd::Stop::Delivered, 5, 2, 3},
        {"stopping write never taken", "SetStopBit 1", 99, RunEnd::Stop::NotTaken, 10, 0, 9},
        {"release never taken", "SetStopBit 0", 99, RunEnd::Stop::NotReleased, 1, 10, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWorld w;
        w.at(150, [&w] { w.stop.press(); });
        w.fail(c.op, 1, kNoReply, c.times);
        const RunEnd end = w.run(snapshot(false, {{1000, 1}, {2000, 1}}));
        EXPECT_EQ(end.reason, Reason::Stopped);
        EXPECT_EQ(end.stop, c.stop);
        EXPECT_EQ(end.failed(), c.stop != RunEnd::Stop::Delivered);
        if (c.stop != RunEnd::Stop::Delivered) {
            EXPECT_EQ(end.stopResult, kNoReply);
        }
        std::size_t stopWrites = 0, releases = 0;
        for (int64_t v : w.values("SetStopBit")) (v != 0 ? stopWrites : releases)++;
        EXPECT_EQ(stopWrites, static_cast<std::size_t>(c.stopWrites));
        EXPECT_EQ(releases, static_cast<std::size_t>(c.releases));
        int pauses = 0;
        for (const Event& e : w.log)
            if (e.what == "sleep" && e.value == 100 && e.t >= 220) ++pauses;
        EXPECT_EQ(pauses, c.retryPauses);
        expectEndedOnce(w);
    }
}

// What the window and selvane-cli say about a run's end: the step counted
// from 1, the alarms by the names of the drive's alarm indicators, and a stop
// that did not get through after whatever ended the run.
TEST(RunEndText, SaysWhichStepEndedTheRunAndWhy) {
    RunEnd alarm;
    alarm.reason = Reason::Alarm;
    alarm.step = 0;
    alarm.alarmWord = 0x0060;  // bits 5 and 6
    alarm.stop = RunEnd::Stop::Delivered;
    EXPECT_EQ(describeRunEnd(alarm, i18n::Language::English),
              "Step 1: the drive reports an alarm: Target not valid, Emergency; the run was "
              "stopped.");
    EXPECT_EQ(describeRunEnd(alarm, i18n::Language::Italian),
              "Passo 1: l'azionamento segnala un allarme: Target non valido, Emergenza; la "
              "sequenza è stata fermata.");

    RunEnd target;
    target.reason = Reason::TargetNotTaken;
    target.step = 1;
    target.target = 3000;
    target.result = kNoReply;
    target.stop = RunEnd::Stop::NotTaken;
    target.stopResult = kNoReply;
    const std::string text = describeRunEnd(target, i18n::Language::English);
    EXPECT_EQ(text.rfind("Step 2: the target 3000 did not reach the drive (", 0), 0u) << text;
    EXPECT_NE(text.find("). No start pulse was sent; the run was stopped. The stop did not reach "
                        "the drive ("),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Press STOP or EMERGENCY."), std::string::npos) << text;

    RunEnd stopped;
    stopped.reason = Reason::Stopped;
    stopped.stop = RunEnd::Stop::Delivered;
    EXPECT_EQ(describeRunEnd(stopped, i18n::Language::English), "");
    EXPECT_EQ(describeRunEnd(RunEnd{}, i18n::Language::Italian), "");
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
