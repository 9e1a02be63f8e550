#pragma once
// What the schedule page says on its information line (Label_schedInfo):
// while a run goes, where the axis stands and which step is under way and
// in what state ("Position 1200 · step 2 of 3: moving to -2000"), followed
// from the display steps the run posts and the position the polling reads
// (nothing is read from the drive for it); after a run, that it completed or
// was stopped (a run that failed says why in red instead); after SAVE or
// LOAD, the file. Pure: the page shows the text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "i18n/texts.h"
#include "schedule/run_end.h"
#include "schedule/run_services.h"
#include "schedule/runner.h"

namespace selvane::form {

class ScheduleInfo {
public:
    // A run starts with these steps.
    void runStarted(const schedule::ScheduleSnapshot& snapshot);
    // A display step of the run, in the order posted.
    void apply(const schedule::DisplayStep& step);
    // The run is over; a failed one leaves the line to the reason in red.
    void runEnded(const schedule::RunEnd& end);
    void saved(std::string path) { show(Kind::Saved, std::move(path)); }
    void loaded(std::string path) { show(Kind::Loaded, std::move(path)); }
    void clear() { show(Kind::None, {}); }

    bool running() const { return kind_ == Kind::Run; }
    // The line in a language, with the axis position last read while a run
    // goes (none: not said); empty when there is nothing to say.
    std::string text(i18n::Language language, std::optional<int32_t> position) const;

private:
    enum class Kind : uint8_t { None, Run, Completed, Stopped, Saved, Loaded };
    enum class Phase : uint8_t { Starting, Moving, AtTarget };
    void show(Kind kind, std::string path) {
        kind_ = kind;
        path_ = std::move(path);
    }

    Kind kind_ = Kind::None;
    std::string path_;
    int32_t count_ = 1;
    bool loop_ = false;
    std::array<int32_t, 6> waits_{};
    Phase phase_ = Phase::Starting;
    int32_t step_ = 0;  // 0-based
    int32_t target_ = 0;
    int32_t lastReached_ = -1;
    bool dwelling_ = false;  // the step's waiting time runs
    bool wrapped_ = false;   // a loop went round: the next step begins a round
    int32_t round_ = 1;
};

}  // namespace selvane::form
