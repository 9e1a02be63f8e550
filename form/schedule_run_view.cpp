#include "form/schedule_run_view.h"

#include "i18n/messages.h"

namespace selvane::form {

using Kind = schedule::DisplayStep::Kind;
using i18n::Message;

void ScheduleInfo::runStarted(const schedule::ScheduleSnapshot& snapshot) {
    show(Kind::Run, {});
    count_ = snapshot.count;
    loop_ = snapshot.loop;
    waits_ = snapshot.wait;
    phase_ = Phase::Starting;
    step_ = 0;
    target_ = 0;
    lastReached_ = -1;
    dwelling_ = false;
    wrapped_ = false;
    round_ = 1;
}

void ScheduleInfo::apply(const schedule::DisplayStep& step) {
    if (kind_ != Kind::Run) return;
    switch (step.kind) {
        case schedule::DisplayStep::Kind::ShowRunTarget:
            // The step after the last one reached (the same one again after
            // a stop withdrawn in a loop).
            step_ = lastReached_ + 1 < count_ ? lastReached_ + 1 : 0;
            target_ = step.value;
            phase_ = Phase::Moving;
            dwelling_ = false;
            if (wrapped_) ++round_;
            wrapped_ = false;
            break;
        case schedule::DisplayStep::Kind::MarkStep:
            if (step.value >= 0) {
                lastReached_ = step.value;
                step_ = step.value;
                phase_ = Phase::AtTarget;
                dwelling_ = waits_[static_cast<std::size_t>(step_)] > 0;
            } else if (lastReached_ >= 0) {
                // A loop went round: its next step begins the next round.
                lastReached_ = -1;
                wrapped_ = true;
            }
            break;
        case schedule::DisplayStep::Kind::ShowStepProgress:
            // -1: the waiting time is over.
            if (step.value < 0) dwelling_ = false;
            break;
        case schedule::DisplayStep::Kind::EndScheduleRun: break;
    }
}

void ScheduleInfo::runEnded(const schedule::RunEnd& end) {
    if (end.failed())
        clear();
    else
        show(end.reason == schedule::RunEnd::Reason::Completed ? Kind::Completed : Kind::Stopped,
             {});
}

std::string ScheduleInfo::text(i18n::Language language, std::optional<int32_t> position) const {
    switch (kind_) {
        case Kind::None: return {};
        case Kind::Completed: return i18n::message(language, Message::runCompleted);
        case Kind::Stopped: return i18n::message(language, Message::runStopped);
        case Kind::Saved: return i18n::message(language, Message::scheduleSaved, {path_});
        case Kind::Loaded: return i18n::message(language, Message::scheduleLoaded, {path_});
        case Kind::Run: break;
    }
    std::string line;
    if (position) line = i18n::message(language, Message::runPosition, {std::to_string(*position)});
    const auto add = [&line](const std::string& part) {
        line += (line.empty() ? "" : " · ") + part;
    };
    if (phase_ == Phase::Starting) {
        add(i18n::message(language, Message::runStarting));
        return line;
    }
    std::string step = i18n::message(language, Message::runStep,
                                     {std::to_string(step_ + 1), std::to_string(count_)});
    if (loop_)
        step = i18n::message(language, Message::runRound, {std::to_string(round_)}) + ", " + step;
    const std::string target = std::to_string(target_);
    const int32_t wait = waits_[static_cast<std::size_t>(step_)];
    if (phase_ == Phase::Moving)
        step += ": " + i18n::message(language, Message::runMovingTo, {target});
    else if (dwelling_)
        step +=
            ": " + i18n::message(language, Message::runWaitingAt, {target, std::to_string(wait)});
    else
        step += ": " + i18n::message(language, Message::runAt, {target});
    add(step);
    return line;
}

}  // namespace selvane::form
