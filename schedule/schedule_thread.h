#pragma once
// A run on a thread of its own, so the window stays responsive during a
// minutes-long sequence. The thread runs below the interface thread's
// priority and is named "ScheduleThread" for debuggers.
//
// Unlike a thread that frees itself, this one is owned and joined: when the
// window closes it is stopped as by the Stop button (the run sends its stop
// pulses) and joined before the port goes away, so nothing runs afterwards.
// Stop and join it before the link is shut down, or the stop pulses cannot
// reach the drive; never while holding the link, which the run needs.
#include <atomic>
#include <thread>

#include "schedule/runner.h"

namespace selvane::schedule {

class ScheduleThread {
public:
    ScheduleThread() = default;
    ~ScheduleThread() { stopAndJoin(); }
    ScheduleThread(const ScheduleThread&) = delete;
    ScheduleThread& operator=(const ScheduleThread&) = delete;

    // Starts a run at once. False, and nothing started, while the thread of
    // an earlier run has not returned; a finished one is joined first. The
    // services must outlive the run.
    bool start(const ScheduleSnapshot& snapshot, RunServices services);

    // True from start until the run has posted EndScheduleRun and returned.
    bool running() const { return running_.load(); }
    // Why the last run ended; read it once the thread has been joined.
    const RunEnd& outcome() const { return outcome_; }

    // Waits for the run to end by itself (it is over once EndScheduleRun was
    // posted, so from that display step the wait is short).
    void join();
    // Presses Stop, then waits: a run in progress ends with its stop pulses.
    void stopAndJoin();

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    StopRequest* stop_ = nullptr;
    // Written by the run's thread before it returns, read after the join.
    RunEnd outcome_;
};

}  // namespace selvane::schedule
