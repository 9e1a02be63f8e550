// Window layout: the grid computed from the client size, the placement of the
// pages on it, the sizes below the design size that keep the last grid, and
// the polling timer paused around a layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "drive/drive_link.h"
#include "form/window_layout.h"
#include "serial/posix_port_driver.h"
#include "serial/serial_link.h"
#include "ui/memory_view.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using ui::controlCount;
using ui::controlInfo;
using ui::Rect;
using ui::TimerId;

// Counts the controls moved while the polling timer runs: none may be.
class TimerWatchingView : public ui::MemoryView {
public:
    void setGeometry(ui::Control c, const Rect& r) override {
        if (timerEnabled(TimerId::Timer1)) ++movedWhilePolling;
        MemoryView::setGeometry(c, r);
    }
    int movedWhilePolling = 0;
};

class LayoutTest : public ::testing::Test {
protected:
    void resize(int width, int height) {
        view.setClientSize(width, height);
        layout.FormResize();
    }

    std::vector<Rect> geometries() const {
        std::vector<Rect> all;
        for (int i = 0; i < controlCount; ++i) all.push_back(view.geometry(static_cast<C>(i)));
        return all;
    }

    TimerWatchingView view;
    serial::PosixPortDriver driver;
    serial::SerialLink serialLink{driver};
    drive::DriveLink driveLink{serialLink};
    FormContext ctx{view, driveLink, {}};
    WindowLayout layout{ctx};
};

std::string nameOf(int i) { return controlInfo(static_cast<C>(i)).name; }

std::string describe(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           " x " + std::to_string(r.height) + ")";
}

struct MetricsCase {
    int width;
    int height;
    LayoutMetrics expected;
};

TEST_F(LayoutTest, MetricsFollowTheClientSize) {
    // clang-format off
    const MetricsCase cases[] = {
        {800, 480,
         {.windowWidth = 800, .windowHeight = 480, .layoutWidth = 800, .margin = 33, .col1 = 299,
          .col2 = 566, .comColumn = 100, .jogColumn = 450, .statusX = 332, .statusWidth = 435,
          .fieldWidth = 200, .valueWidth = 250, .pageTop = 60, .pageHeight = 420,
          .gridLabelY = {24, 94, 164, 234, 304}, .gridFieldY = {52, 122, 192, 262, 332},
          .mainLabelY = {26, 111, 199, 269, 339}, .mainFieldY = {50, 135, 223, 293, 363},
          .statusHeight = 172}},
        {1024, 768,
         {.windowWidth = 1024, .windowHeight = 768, .layoutWidth = 1024, .margin = 42, .col1 = 383,
          .col2 = 724, .comColumn = 128, .jogColumn = 576, .statusX = 425, .statusWidth = 557,
          .fieldWidth = 256, .valueWidth = 320, .pageTop = 60, .pageHeight = 708,
          .gridLabelY = {40, 158, 276, 394, 512}, .gridFieldY = {88, 206, 324, 442, 560},
          .mainLabelY = {42, 187, 335, 453, 571}, .mainFieldY = {66, 211, 359, 477, 595},
          .statusHeight = 268}},
        // Not a multiple of 16 (nor of 24, 3 or 8): every truncation shows.
        // w = 1001: 1001/24 = 41, 1001/3 = 333, 2002/3 = 667, 1001/16 = 62,
        // 1001/4 = 250, (250/4)*5 = 310. h = 517: P = 457, P/18 = 25, P/8 = 57,
        // P/24 = 19, P/12 = 38, r*P/6 = 0, 76, 152, 228, 304.
        {1001, 517,
         {.windowWidth = 1001, .windowHeight = 517, .layoutWidth = 1001, .margin = 41, .col1 = 374,
          .col2 = 708, .comColumn = 124, .jogColumn = 562, .statusX = 415, .statusWidth = 545,
          .fieldWidth = 250, .valueWidth = 310, .pageTop = 60, .pageHeight = 457,
          .gridLabelY = {26, 102, 178, 254, 330}, .gridFieldY = {57, 133, 209, 285, 361},
          .mainLabelY = {28, 121, 216, 292, 368}, .mainFieldY = {52, 145, 240, 316, 392},
          .statusHeight = 184}},
    };
    // clang-format on
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        resize(c.width, c.height);
        const LayoutMetrics& m = layout.metrics();
        const LayoutMetrics& e = c.expected;
        EXPECT_EQ(m.windowWidth, e.windowWidth);
        EXPECT_EQ(m.windowHeight, e.windowHeight);
        EXPECT_EQ(m.layoutWidth, e.layoutWidth);
        EXPECT_EQ(m.margin, e.margin);
        EXPECT_EQ(m.col1, e.col1);
        EXPECT_EQ(m.col2, e.col2);
        EXPECT_EQ(m.comColumn, e.comColumn);
        EXPECT_EQ(m.jogColumn, e.jogColumn);
        EXPECT_EQ(m.statusX, e.statusX);
        EXPECT_EQ(m.statusWidth, e.statusWidth);
        EXPECT_EQ(m.fieldWidth, e.fieldWidth);
        EXPECT_EQ(m.valueWidth, e.valueWidth);
        EXPECT_EQ(m.pageTop, e.pageTop);
        EXPECT_EQ(m.pageHeight, e.pageHeight);
        EXPECT_EQ(m.gridLabelY, e.gridLabelY);
        EXPECT_EQ(m.gridFieldY, e.gridFieldY);
        EXPECT_EQ(m.mainLabelY, e.mainLabelY);
        EXPECT_EQ(m.mainFieldY, e.mainFieldY);
        EXPECT_EQ(m.statusHeight, e.statusHeight);
    }
}

// The control table holds the window as drawn at 800 x 480. A larger window
// must move every control that a rule names (a forgotten rule leaves one
// behind), and coming back to 800 x 480 must land every control exactly where
// it was drawn.
TEST_F(LayoutTest, EveryRuleMovesItsControlsAndTheDesignSizeRestoresTheDrawing) {
    // No rule moves these; the hints' x is set only when they are shown and
    // their y (button top - hint height + 9) does not depend on the size; an
    // entry's outcome is put under its field when it is shown; the drive
    // scan's range and line choice stay at the top left of its box.
    const std::vector<C> unmoved = {C::Form1,
                                    C::Button_searchCOM,
                                    C::Label_status,
                                    C::Label_vediIncremento,
                                    C::Label_reset1,
                                    C::NumberBox1,
                                    C::Label_Fw,
                                    C::Label_setup,
                                    C::Label_sched,
                                    C::Label_setupOutcome,
                                    C::Label_advSetupOutcome,
                                    C::Label_findNodes,
                                    C::Edit_findFirst,
                                    C::Label_findTo,
                                    C::Edit_findLast,
                                    C::Switch_findAllLines,
                                    C::Label_findAllLines};
    resize(1024, 768);
    for (int i = 0; i < controlCount; ++i) {
        const C c = static_cast<C>(i);
        const bool moved = view.geometry(c) != controlInfo(c).design;
        const bool expectMoved = std::find(unmoved.begin(), unmoved.end(), c) == unmoved.end();
        EXPECT_EQ(moved, expectMoved) << nameOf(i) << " at " << describe(view.geometry(c));
    }

    resize(800, 480);
    for (int i = 0; i < controlCount; ++i) {
        const C c = static_cast<C>(i);
        EXPECT_EQ(view.geometry(c), controlInfo(c).design)
            << nameOf(i) << " at " << describe(view.geometry(c)) << ", drawn at "
            << describe(controlInfo(c).design);
    }
}

struct PlacedCase {
    C control;
    Rect expected;
};

// At 1024 x 768 the rules that mix scaled and fixed values part ways; every
// place below was worked out by hand from the grid of that size.
TEST_F(LayoutTest, LargerWindowMovesEachAreaByItsOwnRule) {
    resize(1024, 768);
    const PlacedCase cases[] = {
        // Pages and header
        {C::Panel_main, {0, 60, 1024, 708}},
        {C::Panel_Fw, {0, 60, 1024, 708}},
        {C::Image_logo, {42, 7, 90, 45}},
        {C::Image_flagIT, {182, 33, 32, 20}},
        {C::Button_home, {952, 7, 40, 40}},
        {C::Button_Fw, {672, 7, 40, 40}},
        {C::Text_infoShort, {378, 32, 150, 20}},
        {C::Label_mainAlarm, {378, 10, 150, 20}},
        // Connection page: three columns
        {C::ComboEdit_COMPorts, {128, 206, 256, 28}},
        {C::Label_parityBit, {424, 276, 256, 20}},
        {C::Edit_nodeID, {424, 442, 256, 28}},
        {C::Button_enterCOM, {720, 317, 200, 42}},
        {C::Label_comError, {720, 502, 210, 20}},
        // Main page
        {C::Label_targPosition, {42, 187, 320, 20}},
        {C::Edit_current, {42, 477, 320, 28}},
        {C::Edit_TempMot, {42, 595, 159, 28}},
        {C::Edit_TempElt, {203, 595, 159, 28}},
        {C::Label_TempMot, {100, 628, 70, 20}},
        {C::Label_TempElt, {254, 628, 70, 20}},
        {C::Circle38, {370, 227, 16, 16}},
        {C::Button_jogDec, {425, 66, 100, 50}},
        {C::Button_stop, {576, 211, 100, 50}},
        {C::Button_emergency, {724, 211, 100, 50}},
        {C::LabelEmer, {724, 258, 100, 20}},
        // Status box, S = 557
        {C::Panel_status, {425, 359, 557, 268}},
        {C::Label3, {69, 104, 150, 20}},
        // The right labels keep 170 where the box has room (557 - 347 - 8).
        {C::Label6, {347, 104, 170, 20}},
        {C::Circle4, {30, 136, 16, 16}},
        {C::Circle5, {308, 76, 16, 16}},
        {C::Button_details, {357, 8, 85, 40}},
        {C::Label_reset, {457, 50, 85, 20}},
        // The switch stands 8 inside the box's right border.
        {C::Switch_ModBus, {499, 138, 50, 24}},
        {C::Label33, {437, 150, 60, 20}},
        // Parameter pages: scaled columns, fixed rows
        {C::Label_deceleration, {42, 253, 256, 20}},
        {C::Circle_DmDistGiro, {302, 87, 16, 16}},
        {C::Edit_preset, {42, 145, 169, 28}},
        {C::Button_Preset, {213, 145, 85, 28}},
        {C::Circle_DmTimeCorrSpunto, {643, 219, 16, 16}},
        {C::Label_startTorqTime, {383, 187, 261, 20}},
        {C::Edit_kiCurrLoop, {383, 343, 256, 28}},
        {C::Circle_DmRatio, {984, 285, 16, 16}},
        {C::ComboEdit_out3, {42, 211, 256, 28}},
        {C::Button_defaultAdv, {852, 343, 128, 28}},
        {C::Button_extended, {714, 4, 266, 23}},
        {C::Button_advanced_2, {42, 4, 266, 23}},
        // Details page: scaled columns, fixed rows
        {C::Label39, {84, 276, 200, 20}},
        {C::Circle43, {42, 374, 16, 16}},
        {C::Label28, {425, 300, 200, 20}},
        {C::Circle31, {724, 86, 16, 16}},
        {C::Label_statDetails, {425, 6, 200, 20}},
        {C::Text_info, {724, 116, 210, 200}},
        {C::Text_alarmHistory, {724, 116, 210, 200}},
        {C::Button_alarmHistory, {724, 4, 210, 23}},
        {C::Button_saveAlarms, {819, 336, 115, 28}},
        {C::Button_reset1, {724, 330, 85, 40}},
        // Schedule page
        {C::Label_SchedTarg4, {383, 276, 256, 20}},
        {C::Edit_schedTemp4, {383, 442, 256, 28}},
        {C::Circle35, {647, 332, 16, 16}},
        {C::Edit_schedTarg5, {724, 88, 256, 28}},
        {C::Button_addSchedule, {42, 316, 40, 40}},
        {C::Button_schedStop, {160, 434, 40, 40}},
        {C::Label_schedLoop, {122, 560, 150, 20}},
        {C::Button_clearSched, {662, 560, 80, 28}},
        {C::ProgressBar1, {42, 0, 940, 10}},
        {C::Label_schedResult, {42, 594, 940, 30}},
        {C::Label_schedInfo, {42, 594, 940, 20}},
        // Firmware page: u = 76, its fixed arrangement one margin (42) in
        {C::Label34, {42, 24, 300, 20}},
        {C::Label_FwFile, {106, 152, 600, 20}},
        {C::Button_bootMode, {42, 304, 50, 40}},
        {C::Button_ProgramFirmware, {42, 448, 50, 40}},
        {C::Label_ResultFirmware, {114, 484, 300, 20}},
        {C::Label_bootNote, {106, 304, 600, 40}},
        // Status line over the foot of the pages: x statusX, 22 above the bottom
        {C::Label_linkStatus, {425, 746, 557, 20}},
    };
    for (const PlacedCase& c : cases)
        EXPECT_EQ(view.geometry(c.control), c.expected)
            << controlInfo(c.control).name << " at " << describe(view.geometry(c.control));
}

TEST_F(LayoutTest, MotorTemperatureTakesTheRowWhenTheOtherFieldIsHidden) {
    resize(1024, 768);
    view.setVisible(C::Edit_TempElt, false);
    layout.layoutWindow();
    EXPECT_EQ(view.geometry(C::Edit_TempMot).width, 320);
    view.setVisible(C::Edit_TempElt, true);
    layout.layoutWindow();
    EXPECT_EQ(view.geometry(C::Edit_TempMot).width, 159);
}

TEST_F(LayoutTest, NarrowWindowKeepsTheColumnsOfTheLastWideOne) {
    resize(1024, 768);
    const std::vector<Rect> wide = geometries();

    resize(700, 600);
    EXPECT_EQ(layout.metrics().margin, 42);
    EXPECT_EQ(layout.metrics().pageHeight, 540);
    const std::vector<Rect> narrow = geometries();
    for (int i = 0; i < controlCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const C c = static_cast<C>(i);
        // The second button of a schedule pair stands one row pitch right of
        // the first: a vertical distance, so it follows the height.
        if (c != C::Button_removeSchedule && c != C::Button_schedStop) {
            EXPECT_EQ(narrow[at].x, wide[at].x) << nameOf(i);
        }
        if (c != C::ProgressBar1) {
            EXPECT_EQ(narrow[at].width, wide[at].width) << nameOf(i);
        }
    }
    const int pitch = layout.metrics().gridFieldY[1] - layout.metrics().gridFieldY[0];
    EXPECT_EQ(pitch, 90);
    EXPECT_EQ(view.geometry(C::Button_schedStop).x, 42 + pitch);
    // Only the schedule's progress bar is sized from the window itself.
    EXPECT_EQ(view.geometry(C::ProgressBar1).width, 700 - 2 * 42);
    // The rows follow the new height: P = 540.
    EXPECT_EQ(view.geometry(C::Panel_setup), (Rect{0, 60, 1024, 540}));
    EXPECT_EQ(view.geometry(C::Switch_schedLoop).y, 540 / 8 + (4 * 540) / 6);
    EXPECT_EQ(view.geometry(C::Button_bootMode).y, 4 * 60);

    // Smaller than the design size both ways: nothing is laid out at all.
    resize(640, 400);
    EXPECT_EQ(geometries(), narrow);
    EXPECT_EQ(layout.metrics().pageHeight, 540);
}

TEST_F(LayoutTest, ShortButWideWindowKeepsTheRowsWhileTheFirmwarePageFollowsTheHeight) {
    resize(1024, 768);
    resize(1100, 400);
    EXPECT_EQ(layout.metrics().margin, 1100 / 24);
    EXPECT_EQ(layout.metrics().pageHeight, 708);
    EXPECT_EQ(view.geometry(C::Panel_schedule), (Rect{0, 60, 1100, 708}));
    EXPECT_EQ(view.geometry(C::Switch_schedLoop).y, 560);
    // The firmware rows are tenths of the window height itself: u = 40.
    EXPECT_EQ(view.geometry(C::Button_bootMode).y, 160);
    EXPECT_EQ(view.geometry(C::Button_ProgramFirmware).y, 232);
}

// The client size a screen leaves: the design size where it fits with the
// window's frame, what the screen leaves otherwise, never below the compact
// size.
TEST(ClientSize, TheDesignSizeOrWhatTheScreenLeavesInsideTheFrame) {
    struct Case {
        int width, height;
        FrameMargins frame;
        ClientSize expected;
    };
    const Case cases[] = {
        {1920, 1080, {1, 30, 1, 1}, {800, 480}}, {800, 480, {0, 0, 0, 0}, {800, 480}},
        {800, 480, {1, 30, 1, 1}, {798, 449}},   {800, 480, {4, 40, 4, 6}, {792, 434}},
        {800, 600, {4, 40, 4, 6}, {792, 480}},   {640, 400, {0, 0, 0, 0}, {790, 430}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clientSizeFor(c.width, c.height, c.frame), c.expected)
            << c.width << " x " << c.height;
}

// On a small screen (792 x 436 left inside the frame) the pages keep the
// grid of the design size, span the window, and their contents move up in
// proportion, 376/420 of their vertical places; back at the design size
// every control is where it was drawn.
TEST_F(LayoutTest, CompactWindowScalesThePagesVerticallyAndTheDesignSizeRestoresThem) {
    resize(792, 436);
    const LayoutMetrics& m = layout.metrics();
    EXPECT_EQ(m.margin, 33);
    EXPECT_EQ(m.gridFieldY, (std::array<int, 5>{52, 122, 192, 262, 332}));
    EXPECT_DOUBLE_EQ(m.verticalScale, 376.0 / 420.0);
    const PlacedCase cases[] = {
        {C::Panel_main, {0, 60, 792, 376}},
        {C::Panel_schedule, {0, 60, 792, 376}},
        // 22 above the foot of the window, not of the design page.
        {C::Label_linkStatus, {332, 414, 435, 20}},
        // 135 and 50 at 376/420: 120.9 and 44.8.
        {C::Button_stop, {450, 121, 100, 45}},
        // The box and its rows: 199.6, 154.0; inside it 120.0.
        {C::Panel_status, {332, 200, 435, 154}},
        {C::Label4, {54, 120, 150, 20}},
        {C::Edit_kiCurrLoop, {299, 307, 200, 28}},
        // A 40 px button keeps its height.
        {C::Button_reset1, {566, 295, 85, 40}},
        // The run's reason keeps its two lines above the status line: the
        // last row moves up to (376 - 22 - 30) / (376/420) - 34 = 327.
        {C::Switch_schedLoop, {33, 293, 50, 28}},
        {C::Label_schedResult, {33, 323, 734, 30}},
        // The firmware page's tenths of the design height, scaled: 192.
        {C::Button_bootMode, {33, 172, 50, 40}},
    };
    for (const PlacedCase& c : cases)
        EXPECT_EQ(view.geometry(c.control), c.expected)
            << controlInfo(c.control).name << " at " << describe(view.geometry(c.control));
    // Laying out again moves nothing.
    const std::vector<Rect> compact = geometries();
    layout.layoutWindow();
    EXPECT_EQ(geometries(), compact);

    resize(800, 480);
    for (int i = 0; i < controlCount; ++i) {
        const C c = static_cast<C>(i);
        EXPECT_EQ(view.geometry(c), controlInfo(c).design)
            << nameOf(i) << " at " << describe(view.geometry(c));
    }
}

TEST_F(LayoutTest, LayingOutAgainMovesNothing) {
    for (int count : {1, 4}) {
        SCOPED_TRACE("steps " + std::to_string(count));
        ctx.scheduleStepCount = count;
        resize(1024, 768);
        const std::vector<Rect> first = geometries();
        layout.layoutWindow();
        layout.FormResize();
        const std::vector<Rect> again = geometries();
        for (int i = 0; i < controlCount; ++i) {
            const auto at = static_cast<std::size_t>(i);
            EXPECT_EQ(again[at], first[at]) << nameOf(i) << " moved from " << describe(first[at])
                                            << " to " << describe(again[at]);
        }
    }
}

struct StepButtonsCase {
    int steps;
    Rect remove;
    bool removeShown;
    Rect add;
    bool addShown;
    Rect start;
    Rect stop;
};

// The buttons take the slot of the first step not shown (row pitch 70 at the
// design size). The rows run in an order that flips each button's visibility
// both ways.
TEST_F(LayoutTest, ScheduleButtonsTakeTheSlotAfterTheLastStep) {
    resize(800, 480);
    // clang-format off
    const StepButtonsCase cases[] = {
        {5, {566, 184, 40, 40}, true, {636, 184, 40, 40}, false, {566, 254, 40, 40}, {636, 254, 40, 40}},
        {1, {103, 184, 40, 40}, false, {33, 184, 40, 40}, true, {33, 254, 40, 40}, {103, 254, 40, 40}},
        {2, {299, 44, 40, 40}, true, {369, 44, 40, 40}, true, {299, 114, 40, 40}, {369, 114, 40, 40}},
        {3, {299, 184, 40, 40}, true, {369, 184, 40, 40}, true, {299, 254, 40, 40}, {369, 254, 40, 40}},
        {4, {566, 44, 40, 40}, true, {636, 44, 40, 40}, true, {566, 114, 40, 40}, {636, 114, 40, 40}},
        {1, {103, 184, 40, 40}, false, {33, 184, 40, 40}, true, {33, 254, 40, 40}, {103, 254, 40, 40}},
    };
    // clang-format on
    for (const StepButtonsCase& c : cases) {
        SCOPED_TRACE("steps " + std::to_string(c.steps));
        ctx.scheduleStepCount = c.steps;
        layout.PlaceScheduleButtons();
        EXPECT_EQ(view.visible(C::Button_removeSchedule), c.removeShown);
        EXPECT_EQ(view.visible(C::Button_addSchedule), c.addShown);
        if (c.removeShown) {
            EXPECT_EQ(view.geometry(C::Button_removeSchedule), c.remove);
        }
        if (c.addShown) {
            EXPECT_EQ(view.geometry(C::Button_addSchedule), c.add);
        }
        EXPECT_EQ(view.geometry(C::Button_schedStart), c.start);
        EXPECT_EQ(view.geometry(C::Button_schedStop), c.stop);
    }
}

TEST_F(LayoutTest, StepPlacementLeavesStepsAndMarksAsTheyAreShown) {
    // Which steps and marks show is the editor's business: a six-step file
    // shows step 6 while the count stays where it was, and a failed check
    // leaves its red marks up. A re-layout must not undo either.
    resize(800, 480);
    view.setVisible(C::Edit_schedTarg6, true);
    view.setVisible(C::Circle34, true);
    ctx.scheduleStepCount = 2;
    layout.PlaceScheduleButtons();
    EXPECT_TRUE(view.visible(C::Edit_schedTarg6));
    EXPECT_TRUE(view.visible(C::Circle34));
    EXPECT_FALSE(view.visible(C::Edit_schedTarg3));

    for (C mark : {C::Circle32, C::Circle33, C::Circle35, C::Circle36, C::Circle37})
        view.setVisible(mark, true);
    view.setFill(C::Circle33, ui::colour::red);
    layout.HideStepMarks();
    for (C mark : {C::Circle32, C::Circle33, C::Circle34, C::Circle35, C::Circle36, C::Circle37})
        EXPECT_FALSE(view.visible(mark)) << controlInfo(mark).name;
    EXPECT_EQ(view.fill(C::Circle33), ui::colour::red);  // a hidden mark keeps its colour
}

struct TimerCase {
    const char* what;
    int width;
    int height;
    bool polling;
    bool pollingAfter;
    int slotAfter;
};

TEST_F(LayoutTest, ResizePausesThePollingAndRestartsItFromTheFirstSlot) {
    const TimerCase cases[] = {
        {"main page polling", 1024, 768, true, true, 0},
        {"polling, too small to lay out", 640, 400, true, true, 0},
        {"connection page, no polling", 1024, 768, false, false, 3},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.what);
        view.setTimerEnabled(TimerId::Timer1, c.polling);
        ctx.poll.pollSlot = 3;
        view.movedWhilePolling = 0;
        resize(c.width, c.height);
        EXPECT_EQ(view.timerEnabled(TimerId::Timer1), c.pollingAfter);
        EXPECT_EQ(ctx.poll.pollSlot, c.slotAfter);
        EXPECT_EQ(view.movedWhilePolling, 0);
        resize(800, 480);  // the next case starts from a different size
    }
}

}  // namespace
}  // namespace selvane::form
