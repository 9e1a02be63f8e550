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

TEST(LinkStatus, ConnectedLostAndBackAgainstAnUnpluggedAdapter) {
    testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    std::string clock = "14:03:27";
    FormSettings settings;
    settings.timeOfDay = [&clock] { return clock; };
    FormFixture f({}, nullptr, settings);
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
            clock = "14:03:27";
            polling.Timer1Timer();
        }
    }
    ASSERT_TRUE(drive.unplugged());
    const std::string lost = f.view.text(C::Label_linkStatus);
    EXPECT_TRUE(startsWith(lost, "Drive lost since 14:03:27 · ")) << lost;
    EXPECT_EQ(lost.find(" 0 failed"), std::string::npos) << lost;
    EXPECT_NE(lost.find(line), std::string::npos) << lost;

    // Later ticks keep the time of the loss.
    clock = "14:05:00";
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

}  // namespace
}  // namespace selvane::form
