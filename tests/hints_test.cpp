// Hover hints of the tool buttons and the logo link.
#include "form/hints.h"

#include <gtest/gtest.h>

#include <functional>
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
using ui::controlInfo;
using ui::Rect;
using ui::TimerId;

// Like a real toolkit, sizes a label to its text only once events are
// processed; a caption centred before that would use its old width.
class LateSizingView : public ui::MemoryView {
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
    std::vector<std::pair<ui::Control, int>> lateWidths;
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
    FormContext ctx{view, driveLink, FormSettings{"https://support.selvane.example/setup", ""}};
    Hints hints{ctx};
    WindowLayout layout{ctx};
};

struct EnterCase {
    const char* button;
    void (Hints::*enter)();
    C caption;
    const char* text;
    int x;  // button x + button width / 2 - caption width / 2 + shift, at the drawn sizes
};

TEST_F(HintsTest, EnteringAButtonShowsItsCaptionCentredUntilTheTimerTicks) {
    const EnterCase cases[] = {
        {"Button_setup", &Hints::Button_setupMouseEnter, C::Label_setup, "Setup",
         527 + 20 - 35 - 5},
        {"Button_Fw", &Hints::Button_FwMouseEnter, C::Label_Fw, "Firmware", 457 + 20 - 35 - 5},
        {"Button_schedule", &Hints::Button_scheduleMouseEnter, C::Label_sched, "Schedule",
         597 + 20 - 35 - 5},
        {"Button_details", &Hints::Button_detailsMouseEnter, C::Label_info, "Status && Info ", 235},
        {"Button_reset", &Hints::Button_resetMouseEnter, C::Label_reset, "Reset", 335},
        // No leave handler: only the tick takes this caption away.
        {"Button_reset1", &Hints::Button_reset1MouseEnter, C::Label_reset1, "Reset1", 566},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.button);
        view.setGeometry(c.caption, {-100, 0, controlInfo(c.caption).design.width, 20});
        (hints.*c.enter)();
        EXPECT_EQ(shownCaptions(), std::vector<C>{c.caption});
        EXPECT_EQ(view.text(c.caption), c.text);
        EXPECT_EQ(view.geometry(c.caption).x, c.x);
        EXPECT_TRUE(view.timerEnabled(TimerId::Timer_Hint));

        hints.Timer_HintTimer();
        EXPECT_TRUE(shownCaptions().empty());
        EXPECT_FALSE(view.timerEnabled(TimerId::Timer_Hint));
    }
}

TEST_F(HintsTest, CaptionIsCentredWithTheWidthItHasOnceShown) {
    // "Setup" grows to 91 px when shown: 527 + 20 - 45.5 - 5 = 496.5, which
    // truncates to 496.
    view.lateWidths = {{C::Label_setup, 91}};
    hints.Button_setupMouseEnter();
    EXPECT_EQ(view.geometry(C::Label_setup).x, 496);
    EXPECT_EQ(view.geometry(C::Label_setup).width, 91);
}

TEST_F(HintsTest, HintsFollowTheirButtonsAfterAResize) {
    view.setClientSize(1024, 768);
    layout.FormResize();
    hints.Button_setupMouseEnter();  // Button_setup at 1024 - 42 - 240
    EXPECT_EQ(view.geometry(C::Label_setup).x, 742 + 20 - 35 - 5);
    hints.Button_detailsMouseEnter();  // status box 557 wide: Button_details at 357
    EXPECT_EQ(view.geometry(C::Label_info).x, 357);
}

TEST_F(HintsTest, LeavingAButtonHidesEveryCaptionAtOnce) {
    const std::pair<const char*, void (Hints::*)()> leaves[] = {
        {"Button_reset", &Hints::Button_resetMouseLeave},
        {"Button_details", &Hints::Button_detailsMouseLeave},
        {"Button_Fw", &Hints::Button_FwMouseLeave},
        {"Button_setup", &Hints::Button_setupMouseLeave},
        {"Button_schedule", &Hints::Button_scheduleMouseLeave},
    };
    for (auto [button, leave] : leaves) {
        SCOPED_TRACE(button);
        showAllCaptions();
        (hints.*leave)();
        EXPECT_TRUE(shownCaptions().empty());
        EXPECT_FALSE(view.timerEnabled(TimerId::Timer_Hint));
    }
}

TEST_F(HintsTest, LogoGrowsUnderThePointerAndOpensTheConfiguredSite) {
    hints.EvidenziaLink();
    EXPECT_DOUBLE_EQ(view.scale(C::Image_logo), 1.1);
    hints.NormalizzaLink();
    EXPECT_DOUBLE_EQ(view.scale(C::Image_logo), 1.0);

    EXPECT_TRUE(view.openedUrls.empty());
    hints.ApriSitoSelvane();
    EXPECT_EQ(view.openedUrls, std::vector<std::string>{"https://support.selvane.example/setup"});
    EXPECT_TRUE(view.errors.empty());

    // No browser on the machine: a message box says so, with the address.
    view.browserAvailable = false;
    hints.ApriSitoSelvane();
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_NE(view.errors[0].find("https://support.selvane.example/setup"), std::string::npos)
        << view.errors[0];
    EXPECT_NE(view.errors[0].find("browser"), std::string::npos) << view.errors[0];
}

}  // namespace
}  // namespace selvane::form
