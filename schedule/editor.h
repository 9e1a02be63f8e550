#pragma once
// The schedule as the page holds it: up to six steps, each a target position
// (in encoder pulses, the unit of the drive's target register) and a waiting
// time in whole seconds, the loop flag, and one small mark per step. The
// texts are kept as typed; they are converted only when the schedule is
// checked, run or saved back from a file.
//
// The page mirrors this model: which steps are shown, whether the add and
// remove buttons are shown, where the button pair goes, which marks are shown
// and in which colour. Steps are numbered 0..5 here; the page calls them
// "Target 1" .. "Target 6".
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace selvane::schedule {

constexpr int maxSteps = 6;
// The add button stops here; a sixth step only comes from a file.
constexpr int maxAddedSteps = 5;

// Mark colours, 32-bit ARGB.
constexpr uint32_t markRed = 0xFFFF0000;    // the step's target is outside the window
constexpr uint32_t markGreen = 0xFF008000;  // the step's target was reached during a run

struct StepMark {
    bool visible = false;
    uint32_t fill = markRed;
};

// A place of the page's grid: three columns of four rows; a step takes two
// rows of one column (target, then waiting time).
struct GridSlot {
    int column = 0;    // 0..2
    int firstRow = 0;  // 0 or 2
    friend bool operator==(const GridSlot&, const GridSlot&) = default;
};

// Where step `step` (0..5) sits: column step/2, rows 0-1 for steps 0, 2, 4
// and rows 2-3 for steps 1, 3, 5.
constexpr GridSlot stepSlot(int step) { return {step / 2, (step % 2) * 2}; }

// Whether a target lies inside the drive's target window. Without an
// identified drive the window is closed: every target is outside.
using TargetInWindow = std::function<bool(int32_t target)>;

// What the check before a run found.
struct CheckOutcome {
    // True when every shown step's target is inside the window and all twelve
    // texts are integers.
    bool passed = false;
    // "'abc' is not a valid integer value" when a text failed to convert,
    // else empty. Marks shown before the failure stay shown.
    std::string conversionError;
};

// The values of a schedule file, already converted.
struct ScheduleValues {
    bool loop = false;
    int32_t count = 1;  // 1..6
    std::array<int32_t, maxSteps> target{};
    std::array<int32_t, maxSteps> wait{};
};

class ScheduleEditor {
public:
    // One step, loop off, every text "0", no marks.
    ScheduleEditor() { ClearSchedule(); }

    int32_t stepCount() const { return count_; }
    bool loop() const { return loop_; }
    // The loop switch is the flag itself; nothing else changes with it.
    void setLoop(bool on) { loop_ = on; }

    const std::string& targetText(int step) const { return target_.at(index(step)); }
    const std::string& waitText(int step) const { return wait_.at(index(step)); }
    // The page forwards what is typed; a hidden step keeps its texts.
    void setTargetText(int step, std::string text) { target_.at(index(step)) = std::move(text); }
    void setWaitText(int step, std::string text) { wait_.at(index(step)) = std::move(text); }

    // What the page shows.
    bool stepShown(int step) const { return step >= 0 && step < count_; }
    bool addButtonShown() const { return count_ < maxAddedSteps; }
    bool removeButtonShown() const { return count_ > 1; }
    // The slot of the add/remove pair (first row) and the Start/Stop pair
    // (second row): the slot of the first hidden step. At one step the add
    // button takes the remove button's place. Six steps fill the grid: there
    // is no free slot, and the page puts the buttons elsewhere.
    std::optional<GridSlot> buttonSlot() const;
    const StepMark& mark(int step) const { return marks_.at(index(step)); }

    // The add button: shows one more step, up to five. False when nothing
    // changed.
    bool add();
    // The remove button: hides the last step (its texts stay), down to one.
    bool remove();
    // CLEAR: one step, loop off, all twelve texts "0", no marks.
    void ClearSchedule();
    // Hides every mark, leaving its colour.
    void HideStepMarks();

    // The check before a run. Hides the marks, then tests every shown step's
    // target from the last step down to the first and shows the red mark of
    // each one outside the window; if all pass, converts all twelve texts,
    // shown or hidden, so that the run cannot meet a text that does not
    // convert.
    CheckOutcome CheckSchedule(const TargetInWindow& inWindow);

    // A display step of the run: step 0..5 turns green and is shown; -1
    // turns every mark red and hides it; other values do nothing.
    void MarkStep(int32_t step);

    // Puts a schedule read from a file on the page: cleared first, then the
    // loop flag, the count and the texts of steps 1..count as decimal text.
    void load(const ScheduleValues& values);

private:
    static std::size_t index(int step) { return static_cast<std::size_t>(step); }

    int32_t count_ = 1;
    bool loop_ = false;
    std::array<std::string, maxSteps> target_;
    std::array<std::string, maxSteps> wait_;
    std::array<StepMark, maxSteps> marks_{};
};

}  // namespace selvane::schedule
