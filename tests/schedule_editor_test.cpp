// The schedule page's model: adding, removing and clearing steps, what the
// page shows for each count, the check before a run, and the run's marks.
#include <gtest/gtest.h>

#include "schedule/editor.h"

namespace selvane::schedule {
namespace {

// A target window of ±1000 around 0, the one a drive with its preset at 0
// and both delta spaces at 1000 gives.
bool inPlusMinus1000(int32_t t) { return t >= -1000 && t <= 1000; }

struct PageState {
    int32_t count;
    bool add;
    bool remove;
    std::optional<GridSlot> buttons;
};

void expectPage(const ScheduleEditor& e, const PageState& p) {
    EXPECT_EQ(e.stepCount(), p.count);
    for (int s = 0; s < maxSteps; ++s) EXPECT_EQ(e.stepShown(s), s < p.count) << "step " << s;
    EXPECT_EQ(e.addButtonShown(), p.add);
    EXPECT_EQ(e.removeButtonShown(), p.remove);
    EXPECT_EQ(e.buttonSlot(), p.buttons);
}

// The buttons take the slot of step n+1: column n/2, first row 0 for even n
// and 2 for odd n.
const PageState pageFor[] = {
    {},
    {1, true, false, GridSlot{0, 2}},
    {2, true, true, GridSlot{1, 0}},
    {3, true, true, GridSlot{1, 2}},
    {4, true, true, GridSlot{2, 0}},
    {5, false, true, GridSlot{2, 2}},
    {6, false, true, std::nullopt},
};

TEST(ScheduleEditor, AddAndRemoveWalkTheCounts) {
    ScheduleEditor e;
    expectPage(e, pageFor[1]);
    EXPECT_FALSE(e.remove());
    expectPage(e, pageFor[1]);
    for (int n = 2; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(e.add());
        expectPage(e, pageFor[n]);
    }
    EXPECT_FALSE(e.add());
    expectPage(e, pageFor[5]);
    for (int n = 4; n >= 1; --n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(e.remove());
        expectPage(e, pageFor[n]);
    }
}

TEST(ScheduleEditor, SixStepsFromAFileRemoveToFiveAndNeverAddBack) {
    ScheduleEditor e;
    ScheduleValues v;
    v.count = 6;
    e.load(v);
    expectPage(e, pageFor[6]);
    EXPECT_FALSE(e.add());
    EXPECT_TRUE(e.remove());
    expectPage(e, pageFor[5]);
    EXPECT_FALSE(e.add());
}

TEST(ScheduleEditor, HiddenStepsKeepTheirTextsUntilClear) {
    ScheduleEditor e;
    e.add();
    e.add();
    e.setLoop(true);
    e.setTargetText(2, "-500");
    e.setWaitText(2, "9");
    e.remove();
    e.add();
    EXPECT_EQ(e.targetText(2), "-500");
    EXPECT_EQ(e.waitText(2), "9");

    e.setTargetText(2, "5000");  // outside: a red mark
    EXPECT_FALSE(e.CheckSchedule(inPlusMinus1000).passed);
    ASSERT_TRUE(e.mark(2).visible);

    e.ClearSchedule();
    expectPage(e, pageFor[1]);
    EXPECT_FALSE(e.loop());
    for (int s = 0; s < maxSteps; ++s) {
        EXPECT_EQ(e.targetText(s), "0");
        EXPECT_EQ(e.waitText(s), "0");
        EXPECT_FALSE(e.mark(s).visible);
    }
}

TEST(ScheduleEditor, CheckScheduleCases) {
    struct Case {
        const char* what;
        int32_t count;
        std::array<const char*, 6> targets;
        std::array<const char*, 6> waits;
        bool passed;
        std::array<bool, 6> marks;
        const char* error;
    };
    // clang-format off
    const Case cases[] = {
        {"hidden target that is not an integer", 3, {"1000", "-1000", "0", "x", "x", "x"},
         {"1", "0", "-5", "2", "3", "4"}, false, {}, "'x' is not a valid integer value"},
        {"all inside, bounds included", 3, {"1000", "-1000", "0", "7", "8", "9"},
         {"1", "0", "-5", "2", "3", "4"}, true, {}, ""},
        {"two bad targets, both marked", 3, {"1001", "0", "-1001", "0", "0", "0"},
         {"0", "0", "0", "0", "0", "0"}, false, {true, false, true}, ""},
        {"hidden bad target is not tested", 1, {"0", "5000", "0", "0", "0", "0"},
         {"0", "0", "0", "0", "0", "0"}, true, {}, ""},
        {"text in a shown target stops the check there", 3, {"0", "abc", "2000", "0", "0", "0"},
         {"0", "0", "0", "0", "0", "0"}, false, {false, false, true},
         "'abc' is not a valid integer value"},
        {"hidden waiting time that is not an integer", 2, {"0", "0", "0", "0", "0", "0"},
         {"0", "0", "0", "0", "1.5", "0"}, false, {}, "'1.5' is not a valid integer value"},
        {"empty target of a shown step", 2, {"0", "", "0", "0", "0", "0"},
         {"0", "0", "0", "0", "0", "0"}, false, {}, "'' is not a valid integer value"},
        {"bad target before any text error", 2, {"0", "1001", "0", "0", "0", "0"},
         {"0", "zz", "0", "0", "0", "0"}, false, {false, true}, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScheduleEditor e;
        ScheduleValues v;
        v.count = c.count;
        e.load(v);
        for (int s = 0; s < maxSteps; ++s) {
            e.setTargetText(s, c.targets[static_cast<std::size_t>(s)]);
            e.setWaitText(s, c.waits[static_cast<std::size_t>(s)]);
        }
        e.MarkStep(0);  // a mark left from before: the check hides it first
        e.MarkStep(-1);
        const CheckOutcome out = e.CheckSchedule(inPlusMinus1000);
        EXPECT_EQ(out.passed, c.passed);
        EXPECT_EQ(out.conversionError, c.error);
        for (int s = 0; s < maxSteps; ++s) {
            const StepMark& m = e.mark(s);
            EXPECT_EQ(m.visible, c.marks[static_cast<std::size_t>(s)]) << "step " << s;
            if (m.visible) {
                EXPECT_EQ(m.fill, 0xFFFF0000u);
            }
        }
    }
}

TEST(ScheduleEditor, CheckHidesMarksOfAnEarlierCheck) {
    ScheduleEditor e;
    e.add();
    e.setTargetText(1, "2000");
    EXPECT_FALSE(e.CheckSchedule(inPlusMinus1000).passed);
    EXPECT_TRUE(e.mark(1).visible);
    e.setTargetText(1, "20");
    EXPECT_TRUE(e.CheckSchedule(inPlusMinus1000).passed);
    EXPECT_FALSE(e.mark(1).visible);
}

TEST(ScheduleEditor, ClosedWindowFailsEveryShownStep) {
    ScheduleEditor e;
    e.add();
    const CheckOutcome out = e.CheckSchedule([](int32_t) { return false; });
    EXPECT_FALSE(out.passed);
    EXPECT_TRUE(e.mark(0).visible);
    EXPECT_TRUE(e.mark(1).visible);
    EXPECT_FALSE(e.mark(2).visible);
}

TEST(ScheduleEditor, RunMarksGreenThenAllResetRed) {
    ScheduleEditor e;
    e.MarkStep(0);
    e.MarkStep(2);
    e.MarkStep(6);   // nothing
    e.MarkStep(-2);  // nothing
    for (int s = 0; s < maxSteps; ++s) {
        const bool marked = s == 0 || s == 2;
        EXPECT_EQ(e.mark(s).visible, marked) << s;
        EXPECT_EQ(e.mark(s).fill, marked ? 0xFF008000u : 0xFFFF0000u) << s;
    }
    e.HideStepMarks();  // leaves the colours
    EXPECT_FALSE(e.mark(0).visible);
    EXPECT_EQ(e.mark(0).fill, 0xFF008000u);
    e.MarkStep(-1);
    for (int s = 0; s < maxSteps; ++s) {
        EXPECT_FALSE(e.mark(s).visible);
        EXPECT_EQ(e.mark(s).fill, 0xFFFF0000u);
    }
}

}  // namespace
}  // namespace selvane::schedule
