#pragma once
// What a run needs from the world around it, each behind a narrow seam so the
// step logic runs the same on the real link and on a fake clock in tests.
#include <cstdint>
#include <functional>

#include "common/result.h"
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

// Status-word bits a run looks at.
constexpr uint16_t alarmOccurredBit = 0x20;   // bit 5: "Alarm occurred"
constexpr uint16_t targetReachedBit = 0x100;  // bit 8: "Target position reached"

// A status read of the run: the transaction's result and, when the drive
// answered (result 0), its status word.
struct StatusRead {
    int32_t result = 0;
    uint16_t word = 0;
    bool answered() const { return result == 0; }
    bool targetReached() const { return answered() && (word & targetReachedBit) != 0; }
    bool alarm() const { return answered() && (word & alarmOccurredBit) != 0; }
};

// The operations a run sends to the drive. Each takes the link for one
// transaction, or for one read-modify-write of the control word, and returns
// 0 when the drive answered it, -1 when the port is not open (nothing sent),
// else the transaction's result. The run goes on only while every one of
// them reaches the drive.
class ScheduleDrive {
public:
    virtual ~ScheduleDrive() = default;
    // The target register pair.
    virtual Result WriteTarget(int32_t target) = 0;
    // Bit 6 of the control word: set for true, cleared for false.
    virtual Result SetStartBit(bool on) = 0;
    // Bit 2 of the control word, acting when 0: cleared for true (stop),
    // set for false.
    virtual Result SetStopBit(bool on) = 0;
    // The status word: "Target position reached", "Alarm occurred".
    [[nodiscard]] virtual StatusRead ReadTargetReached() = 0;
    // The alarm word, read to name the alarm that ended a run.
    virtual Result ReadAlarmWord(uint16_t& word) = 0;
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
