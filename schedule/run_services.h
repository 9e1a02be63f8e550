#pragma once
// What a run needs from the world around it, each behind a narrow seam so the
// step logic runs the same on the real link and on a fake clock in tests.
#include <cstdint>
#include <functional>

#include "schedule/stop_request.h"

namespace selvane::serial {
class LinkFlags;
}

namespace selvane::schedule {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepMs(uint32_t ms) = 0;
};

// Sleeps the calling thread.
class SystemSleeper final : public Sleeper {
public:
    void sleepMs(uint32_t ms) override;
};

// The four operations a run sends to the drive. Each takes the link for one
// transaction, or for one read-modify-write of the control word. The first
// three return 0 for success, -1 when the port is not open (nothing sent),
// else the transaction's result; the run does not look at them.
class ScheduleDrive {
public:
    virtual ~ScheduleDrive() = default;
    // The target register pair.
    virtual int32_t WriteTarget(int32_t target) = 0;
    // Bit 6 of the control word: set for true, cleared for false.
    virtual int32_t SetStartBit(bool on) = 0;
    // Bit 2 of the control word, acting when 0: cleared for true (stop),
    // set for false.
    virtual int32_t SetStopBit(bool on) = 0;
    // Bit 8 of the status word: "Target position reached".
    virtual bool ReadTargetReached() = 0;
};

// Keeps the polling tick off the link while held (it waits for a tick that
// is working to finish).
class PollingHold {
public:
    virtual ~PollingHold() = default;
    virtual void holdPolling(bool hold) = 0;
};

// The polling hold of the link flags.
class LinkPollingHold final : public PollingHold {
public:
    explicit LinkPollingHold(serial::LinkFlags& flags) : flags_(flags) {}
    void holdPolling(bool hold) override;

private:
    serial::LinkFlags& flags_;
};

// A change of the page that the run asks the interface thread to make.
struct DisplayStep {
    enum class Kind : uint8_t {
        ShowRunTarget,     // value: the target now commanded, shown in the main target field
        MarkStep,          // value: step 0..5 reached (green mark), -1 all marks reset
        ShowStepProgress,  // value: 0 shows the bar at 0, -1 hides it, else the percentage
        EndScheduleRun,    // the run is over: restore the page
    };
    Kind kind;
    int32_t value = 0;
    friend bool operator==(const DisplayStep&, const DisplayStep&) = default;
};

// Hands a display step to the interface thread, which applies the steps in
// the order they were posted. Called on the runner's thread.
using DisplayPoster = std::function<void(const DisplayStep&)>;

// The schedule page's progress bar as the display steps leave it.
struct StepProgress {
    bool visible = false;
    int32_t value = 0;
    // The ShowStepProgress display step.
    void ShowStepProgress(int32_t v);
};

struct RunServices {
    ScheduleDrive& drive;
    Sleeper& sleeper;
    PollingHold& polling;
    StopRequest& stop;
    DisplayPoster post;
};

}  // namespace selvane::schedule
