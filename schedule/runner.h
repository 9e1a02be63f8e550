#pragma once
// The run of a schedule: for each step, write the target, pulse the start
// bit, wait until the drive reports the target reached, mark the step, dwell
// for the step's waiting time while the progress bar fills, and go on; once
// through the steps, or round and round until stopped.
//
// Timing, as the drive's users know it:
//   single run: start pulse 20 ms, arrival polled every 100 ms, the polling
//     tick never held (the two sides take turns through the link lock);
//   loop run: start pulse 50 ms, arrival polled every 1000 ms, the polling
//     tick held around the runner's own transactions and pulses only;
//   dwell: waiting time × 5 ticks of 200 ms, progress 0, 20, 40, 60, 80 for
//     one second; a waiting time of 0 or less gives no dwell;
//   stop while moving: two stop pulses (single 20 ms then 50 ms, loop 50 ms
//     twice); stop during a dwell: the dwell ends at the next tick, the step
//     counts as done, one 50 ms stop pulse.
//
// A step starts only from a target the drive holds, and the run goes on only
// while the drive answers it:
//   - a target write that fails sends no start pulse; a start pulse whose
//     write fails is taken down again (its echo may be all that was lost);
//   - a status read that gets no good answer is the sign of a lost drive, as
//     for the polling; a status word with "Alarm occurred" is an alarm
//     (unless a stop is already asked for: an emergency stop raises one);
// each of these ends the run with one 50 ms stop pulse, and an alarm is then
// named from the alarm word. Every write of a stop pulse is checked; one that
// fails is tried again (stopAttempts tries, stopRetryMs apart, about two
// seconds with a silent drive), and when it still fails the run says so and
// sends no further stop pulse.
#include <array>
#include <cstdint>
#include <optional>

#include "schedule/editor.h"
#include "schedule/run_end.h"
#include "schedule/run_services.h"

namespace selvane::schedule {

// How often a stop write is tried, and the pause between two tries.
constexpr int stopAttempts = 10;
constexpr uint32_t stopRetryMs = 100;

// The values a run works from, taken once on the interface thread when the
// run starts and not changed afterwards.
struct ScheduleSnapshot {
    std::array<int32_t, maxSteps> target{};
    std::array<int32_t, maxSteps> wait{};  // seconds
    int32_t count = 1;                     // 1..6
    bool loop = false;
};

// Converts all twelve texts of the page. Nothing when one does not convert
// (the check before the run has ruled that out).
std::optional<ScheduleSnapshot> takeSnapshot(const ScheduleEditor& editor);

// Runs the schedule on the calling thread until it ends, is stopped or
// fails, then posts EndScheduleRun as its last action. Returns why it ended.
RunEnd runSchedule(const ScheduleSnapshot& snapshot, RunServices& services);

}  // namespace selvane::schedule
