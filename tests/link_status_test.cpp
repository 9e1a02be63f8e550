// The status line over the foot of every page: the line in use and the link's
// health while connected, against a simulated drive whose adapter is pulled
// out after a number of replies and plugged in again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "deadline.h"
#include "form_fixture.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using testing::FormFixture;
using C = ui::Control;

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// A moment of the test's clock as hours, minutes and seconds of its day.
std::string clockText(int64_t unixMs) {
    const int64_t s = unixMs / 1000 % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return text;
}

constexpr int64_t at140327 = (14 * 3600 + 3 * 60 + 27) * 1000LL;
constexpr int64_t at140500 = (14 * 3600 + 5 * 60) * 1000LL;

TEST(LinkStatus, ConnectedLostAndBackAgainstAnUnpluggedAdapter) {
    testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    int64_t clock = at140327;
    FormSettings settings;
    settings.timeOfDay = clockText;
    FormFixture f({}, nullptr, settings);
    f.drive.wallClockMs = [&clock] { return clock; };
    sim::SimOptions options;
    options.linkPath = dir / "drive";
    options.baud = 19200;
    options.parity = serial::Parity::Odd;
    options.node = 7;
    options.unplugAfter = 40;   // the search and a few ticks
    options.replugMs = 600000;  // back only when the test plugs it in
    sim::SimulatedDrive& drive = f.startDrive(options);
    f.form.FormCreate(1033);
    EXPECT_EQ(f.view.text(C::Label_linkStatus), "Not connected");

    f.view.setItemIndex(C::ComboEdit_baudRate, 1);
    f.view.setItemIndex(C::ComboEdit_parityBit, 1);
    f.view.setText(C::Edit_nodeID, "7");
    {
        const testing::Deadline deadline(20s, "connecting");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    const std::string line = " · 19200 ODD · node 7 · " + options.linkPath;
    // The counts start once the drive is found; the main page, shown then,
    // reads the drive's target: one good transaction.
    const std::string atConnect = f.view.text(C::Label_linkStatus);
    int okAtConnect = -1;
    ASSERT_EQ(std::sscanf(atConnect.c_str(), "Drive answering · %d ok", &okAtConnect), 1)
        << atConnect;
    EXPECT_EQ(okAtConnect, 1);
    EXPECT_EQ(atConnect,
              "Drive answering · " + std::to_string(okAtConnect) + " ok, 0 failed" + line);
    EXPECT_TRUE(f.view.visible(C::Label_linkStatus));

    // Every reply the drive sends from now on is one good transaction.
    const int answeredAtConnect = drive.requestsAnswered();
    Polling& polling = f.form.polling();
    for (int t = 0; t < 3; ++t) polling.Timer1Timer();
    const int answered = drive.requestsAnswered() - answeredAtConnect;
    ASSERT_GT(answered, 0);
    EXPECT_EQ(
        f.view.text(C::Label_linkStatus),
        "Drive answering · " + std::to_string(okAtConnect + answered) + " ok, 0 failed" + line);

    // Pulled out: the tick that fails shows the loss at its end, with the
    // time it was noticed.
    {
        const testing::Deadline deadline(20s, "the ticks until the drive is lost");
        while (!f.form.poll().commLost) {
            clock = at140327;
            polling.Timer1Timer();
        }
    }
    ASSERT_TRUE(drive.unplugged());
    const std::string lost = f.view.text(C::Label_linkStatus);
    EXPECT_TRUE(startsWith(lost, "Drive lost since 14:03:27 · ")) << lost;
    EXPECT_EQ(lost.find(" 0 failed"), std::string::npos) << lost;
    EXPECT_NE(lost.find(line), std::string::npos) << lost;

    // Later ticks keep the time of the loss.
    clock = at140500;
    {
        const testing::Deadline deadline(10s, "a reconnect tick while unplugged");
        polling.Timer1Timer();
    }
    EXPECT_TRUE(startsWith(f.view.text(C::Label_linkStatus), "Drive lost since 14:03:27 · "));

    // Plugged in again: answering, the counts going on from the same start.
    drive.replug();
    {
        const testing::Deadline deadline(20s, "the ticks until the drive answers again");
        while (f.form.poll().commLost) polling.Timer1Timer();
    }
    polling.Timer1Timer();
    const std::string back = f.view.text(C::Label_linkStatus);
    EXPECT_TRUE(startsWith(back, "Drive answering · ")) << back;
    EXPECT_EQ(back.find(" 0 failed"), std::string::npos) << back;
    EXPECT_NE(back.find(line), std::string::npos) << back;

    f.form.languages().Image_flagITClick();
    EXPECT_TRUE(startsWith(f.view.text(C::Label_linkStatus), "Azionamento risponde · "))
        << f.view.text(C::Label_linkStatus);

    // Back on the connection page the port is released: not connected.
    f.form.navigation().Button_backClick();
    EXPECT_EQ(f.view.text(C::Label_linkStatus), "Non connesso");
}

// The pages a connected drive is worked on, and a tick of whichever timer
// polls there (none on the firmware page).
const int kDrivePages[] = {page::main,    page::setup,    page::advancedSetup, page::extendedSetup,
                           page::details, page::schedule, page::firmware};

void goTo(FormFixture& f, int pageCode) {
    Navigation& n = f.form.navigation();
    // The parameter, details, schedule and firmware pages are reached from
    // the main page.
    if (n.currentPage() != page::main) n.Button_homeClick();
    switch (pageCode) {
        case page::setup: n.Button_setupClick(); break;
        case page::advancedSetup: n.Button_advancedClick(); break;
        case page::extendedSetup: n.Button_extendedClick(); break;
        case page::details: n.Button_detailsClick(); break;
        case page::schedule: n.Button_scheduleClick(); break;
        case page::firmware: n.Button_FwClick(); break;
        default: break;
    }
}

void tick(FormFixture& f) {
    if (f.view.timerEnabled(ui::TimerId::Timer1)) f.form.polling().Timer1Timer();
    if (f.view.timerEnabled(ui::TimerId::Timer2)) f.form.polling().Timer2Timer();
}

// The status line says the link's one state on every page, whichever page's
// transactions found it: answering with a healthy drive, lost since the
// moment a transaction first failed once the adapter is pulled out (the
// parameter pages' slower position reads included), answering again once it
// is back; and a drive that answers again while a parameter page is shown is
// answering there, not lost until the main page looks for it.
TEST(LinkStatus, EveryPageSaysTheLinksStateHealthyUnpluggedAndRecovered) {
    testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    int64_t clock = at140327;
    FormSettings settings;
    settings.timeOfDay = clockText;
    FormFixture f({}, nullptr, settings);
    f.drive.wallClockMs = [&clock] { return clock; };
    sim::SimOptions options;
    options.linkPath = dir / "drive";
    options.replugMs = 600000;  // back only when the test plugs it in
    sim::SimulatedDrive& drive = f.startDrive(options);
    f.form.FormCreate(1033);
    {
        const testing::Deadline deadline(20s, "connecting");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    const std::string line = " · " + options.linkPath;
    auto walk = [&](const std::string& expectedStart) {
        for (int pageCode : kDrivePages) {
            SCOPED_TRACE("page " + std::to_string(pageCode));
            goTo(f, pageCode);
            ASSERT_EQ(f.form.navigation().currentPage(), pageCode);
            for (int t = 0; t < 3; ++t) tick(f);
            const std::string status = f.view.text(C::Label_linkStatus);
            EXPECT_TRUE(startsWith(status, expectedStart)) << status;
            EXPECT_NE(status.find(line), std::string::npos) << status;
        }
    };
    {
        SCOPED_TRACE("a healthy drive");
        const testing::Deadline deadline(60s, "the healthy walk");
        walk("Drive answering · ");
    }

    // Pulled out while the main page polls.
    goTo(f, page::main);
    drive.unplugAfterReplies(1);
    {
        const testing::Deadline deadline(20s, "the ticks until the drive is lost");
        while (!f.form.poll().commLost) tick(f);
    }
    ASSERT_TRUE(drive.unplugged());
    clock = at140500;  // later pages keep the moment of the loss
    {
        SCOPED_TRACE("an unplugged drive");
        const testing::Deadline deadline(120s, "the unplugged walk");
        walk("Drive lost since 14:03:27 · ");
    }

    drive.replug();
    goTo(f, page::main);
    {
        const testing::Deadline deadline(20s, "the ticks until the drive answers again");
        while (f.form.poll().commLost) tick(f);
    }
    {
        SCOPED_TRACE("a recovered drive");
        const testing::Deadline deadline(60s, "the recovered walk");
        walk("Drive answering · ");
    }

    // A drive silent for a while, answering again while a parameter page is
    // shown: that page's own position reads show it answering.
    goTo(f, page::main);
    drive.setFaults(static_cast<uint16_t>(sim::Fault::Silent));
    {
        const testing::Deadline deadline(20s, "the ticks until the silent drive is lost");
        while (!f.form.poll().commLost) tick(f);
    }
    goTo(f, page::setup);
    EXPECT_TRUE(startsWith(f.view.text(C::Label_linkStatus), "Drive lost since "))
        << f.view.text(C::Label_linkStatus);
    drive.setFaults(0);
    {
        const testing::Deadline deadline(10s, "two position reads of the parameter page");
        tick(f);
        tick(f);
    }
    EXPECT_TRUE(startsWith(f.view.text(C::Label_linkStatus), "Drive answering · "))
        << f.view.text(C::Label_linkStatus);

    f.form.navigation().Button_homeClick();
    f.form.navigation().Button_backClick();
    EXPECT_EQ(f.view.text(C::Label_linkStatus), "Not connected");
}

}  // namespace
}  // namespace selvane::form
