#include "schedule/editor.h"

#include "common/strict_int.h"

namespace selvane::schedule {

std::optional<GridSlot> ScheduleEditor::buttonSlot() const {
    if (count_ >= maxSteps) return std::nullopt;
    return stepSlot(count_);
}

bool ScheduleEditor::add() {
    if (count_ >= maxAddedSteps) return false;
    ++count_;
    return true;
}

bool ScheduleEditor::remove() {
    if (count_ <= 1) return false;
    --count_;
    return true;
}

void ScheduleEditor::ClearSchedule() {
    count_ = 1;
    loop_ = false;
    target_.fill("0");
    wait_.fill("0");
    HideStepMarks();
}

void ScheduleEditor::HideStepMarks() {
    for (StepMark& m : marks_) m.visible = false;
}

CheckOutcome ScheduleEditor::CheckSchedule(const TargetInWindow& inWindow) {
    HideStepMarks();
    bool failed = false;
    try {
        for (int step = count_ - 1; step >= 0; --step) {
            if (!inWindow(parseInt(targetText(step)))) {
                marks_[index(step)].visible = true;
                failed = true;
            }
        }
        if (failed) return {};
        for (const std::string& text : target_) (void)parseInt(text);
        for (const std::string& text : wait_) (void)parseInt(text);
    } catch (const ConversionError& e) {
        return {false, e.what()};
    }
    return {true, {}};
}

void ScheduleEditor::MarkStep(int32_t step) {
    if (step >= 0 && step < maxSteps) {
        StepMark& m = marks_[index(step)];
        m.fill = markGreen;
        m.visible = true;
    } else if (step == -1) {
        for (StepMark& m : marks_) m = StepMark{false, markRed};
    }
}

void ScheduleEditor::load(const ScheduleValues& values) {
    ClearSchedule();
    if (values.count < 1 || values.count > maxSteps) return;
    loop_ = values.loop;
    count_ = values.count;
    for (int step = 0; step < count_; ++step) {
        target_[index(step)] = std::to_string(values.target[index(step)]);
        wait_[index(step)] = std::to_string(values.wait[index(step)]);
    }
}

}  // namespace selvane::schedule
