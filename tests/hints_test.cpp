// Hover hints of the tool buttons and the logo link.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drive/drive_link.h"
#include "form/main_form.h"
#include "serial/posix_port_driver.h"
#include "serial/serial_link.h"
#include "ui/memory_view.h"

namespace selvane::ui {
namespace {

using C = Control;

// Like a real toolkit, sizes a label to its text only once events are
// processed; a caption centred before that would use its old width.
class LateSizingView : public MemoryView {
public:
    void processEvents() override {
        MemoryView::processEvents();
        for (auto [caption, width] : lateWidths) {
            if (!visible(caption)) continue;
            Rect r = geometry(caption);
            r.width = width;
            setGeometry(caption, r);
        }
    }
    std::vector<std::pair<Control, int>> lateWidths;
};

class HintsTest : public ::testing::Test {
protected:
    std::vector<C> shownCaptions() const {
        std::vector<C> shown;
        for (C c : captions)
            if (view.visible(c)) shown.push_back(c);
        return shown;
    }
    void showAllCaptions() {
        for (C c : captions) view.setVisible(c, true);
        view.setTimerEnabled(TimerId::Timer_Hint, true);
    }

    const std::vector<C> captions = {C::Label_reset, C::Label_reset1, C::Label_info,
                                     C::Label_Fw,    C::Label_setup,  C::Label_sched};
    LateSizingView view;
    serial::PosixPortDriver driver;
    serial::SerialLink serialLink{driver};
    drive::DriveLink driveLink{serialLink};
    MainForm form{view, driveLink, FormSettings{"https://support.selvane.example/setup", ""},
                  [] { return std::vector<std::string>{}; }};
};

struct EnterCase {
    const char* button;
    void (MainForm::*enter)();
    C caption;
    const char* text;
    int x;  // button x + button width / 2 - caption width / 2 + shift, at the drawn sizes
};

TEST_F(HintsTest, EnteringAButtonShowsItsCaptionCentredUntilTheTimerTicks) {
    const EnterCase cases[] = {
        {"Button_setup", &MainForm::Button_setupMouseEnter, C::Label_setup, "Setup",
         527 + 20 - 35 - 5},
        {"Button_Fw", &MainForm::Button_FwMouseEnter, C::Label_Fw, "Firmware", 457 + 20 - 35 - 5},
        {"Button_schedule", &MainForm::Button_scheduleMouseEnter, C::Label_sched, "Schedule",
         597 + 20 - 35 - 5},
        {"Button_details", &MainForm::Button_detailsMouseEnter, C::Label_info, "Status && Info ",
         235},
        {"Button_reset", &MainForm::Button_resetMouseEnter, C::Label_reset, "Reset", 335},
        // No leave handler: only the tick takes this caption away.
        {"Button_reset1", &MainForm::Button_reset1MouseEnter, C::Label_reset1, "Reset1", 566},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.button);
        view.setGeometry(c.caption, {-100, 0, controlInfo(c.caption).design.width, 20});
        (form.*c.enter)();
        EXPECT_EQ(shownCaptions(), std::vector<C>{c.caption});
        EXPECT_EQ(view.text(c.caption), c.text);
        EXPECT_EQ(view.geometry(c.caption).x, c.x);
        EXPECT_TRUE(view.timerEnabled(TimerId::Timer_Hint));

        form.Timer_HintTimer();
        EXPECT_TRUE(shownCaptions().empty());
        EXPECT_FALSE(view.timerEnabled(TimerId::Timer_Hint));
    }
}

TEST_F(HintsTest, CaptionIsCentredWithTheWidthItHasOnceShown) {
    // "Setup" grows to 91 px when shown: 527 + 20 - 45.5 - 5 = 496.5, which
    // truncates to 496.
    view.lateWidths = {{C::Label_setup, 91}};
    form.Button_setupMouseEnter();
    EXPECT_EQ(view.geometry(C::Label_setup).x, 496);
    EXPECT_EQ(view.geometry(C::Label_setup).width, 91);
}

TEST_F(HintsTest, HintsFollowTheirButtonsAfterAResize) {
    view.setClientSize(1024, 768);
    form.FormResize();
    form.Button_setupMouseEnter();  // Button_setup at 1024 - 42 - 240
    EXPECT_EQ(view.geometry(C::Label_setup).x, 742 + 20 - 35 - 5);
    form.Button_detailsMouseEnter();  // status box 557 wide: Button_details at 357
    EXPECT_EQ(view.geometry(C::Label_info).x, 357);
}

TEST_F(HintsTest, LeavingAButtonHidesEveryCaptionAtOnce) {
    const std::pair<const char*, void (MainForm::*)()> leaves[] = {
        {"Button_reset", &MainForm::Button_resetMouseLeave},
        {"Button_details", &MainForm::Button_detailsMouseLeave},
        {"Button_Fw", &MainForm::Button_FwMouseLeave},
        {"Button_setup", &MainForm::Button_setupMouseLeave},
        {"Button_schedule", &MainForm::Button_scheduleMouseLeave},
    };
    for (auto [button, leave] : leaves) {
        SCOPED_TRACE(button);
        showAllCaptions();
        (form.*leave)();
        EXPECT_TRUE(shownCaptions().empty());
        EXPECT_FALSE(view.timerEnabled(TimerId::Timer_Hint));
    }
}

TEST_F(HintsTest, LogoGrowsUnderThePointerAndOpensTheConfiguredSite) {
    form.EvidenziaLink();
    EXPECT_DOUBLE_EQ(view.scale(C::Image_logo), 1.1);
    form.NormalizzaLink();
    EXPECT_DOUBLE_EQ(view.scale(C::Image_logo), 1.0);

    EXPECT_TRUE(view.openedUrls.empty());
    form.ApriSitoSelvane();
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"https://support.selvane.example/setup"});
}

}  // namespace
}  // namespace selvane::ui
