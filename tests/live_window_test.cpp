// The live pages through the window logic: the polling ticks and what they
// read and show, the lost drive and its reconnect ticks, the status and alarm
// paints, the motion buttons' control-word writes, the device profile and
// the command authority. Most cases run on a drive that answers at once from
// its registers (model_port.h); the cases that need the real line run
// against the simulated drive on a pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/strict_int.h"
#include "deadline.h"
#include "form_fixture.h"
#include "model_port.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using testing::FormFixture;
using testing::ModelPort;
using testing::Request;
using C = ui::Control;
using ui::TimerId;

constexpr uint32_t red = 0xFFFF0000;
constexpr uint32_t green = 0xFF008000;
constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t grey = 0xFF404040;

// Register addresses of the drive's two layouts (the register map table).
struct Layout {
    uint16_t alarm, status, position, speed, temperature, current, invalidMask, idWord, swVersion;
};
constexpr Layout kLayout1{0, 1, 2, 4, 7, 11, 8, 17, 16};
constexpr Layout kLayout0{0, 1, 2, 4, 8, 7, 9, 15, 14};
constexpr uint16_t kSerialControl = 41;
constexpr uint16_t kControlWord = 42;
constexpr uint16_t kTarget = 43;

constexpr Request in1(uint16_t reg) { return {4, reg, 1}; }
constexpr Request in2(uint16_t reg) { return {4, reg, 2}; }

// A window on a drive that answers from its registers at once.
struct ModelFixture {
    explicit ModelFixture(const sim::SimOptions& options = {})
        : port(options), f({"ttyModel"}, &port, {}, &port.clock()) {
        f.form.FormCreate(1033);
    }
    // The connect button: opens, identifies, shows the main page.
    void connect() {
        f.form.connectionSearch().Button_enterCOMClick();
        ASSERT_EQ(f.form.navigation().currentPage(), page::main);
        port.forget();
    }
    void tick() { f.form.polling().Timer1Timer(); }
    std::vector<Request> tickRequests() {
        port.forget();
        tick();
        return port.sent();
    }

    ModelPort port;
    FormFixture f;
};

// The reads of a tick: the extra value (if any), then position, status word
// and alarm word.
std::vector<Request> tickOf(std::vector<Request> extra, const Layout& l = kLayout1) {
    extra.insert(extra.end(), {in2(l.position), in1(l.status), in1(l.alarm)});
    return extra;
}

TEST(Polling, NineTicksFromTheFirstSlotReadTheRotationAndShowTheValues) {
    ModelFixture m;
    m.port.setInput(kLayout1.current, 0xFFFE);
    m.port.setInput(kLayout1.speed, 1234);
    m.port.setInput(kLayout1.temperature, 0xFF19);
    m.port.setInput(kLayout1.position, 0xFFFF);
    m.port.setInput(kLayout1.position + 1, 0xFF85);
    m.connect();

    const Request current = in1(kLayout1.current);
    const Request speed = in1(kLayout1.speed);
    const Request temperature = in1(kLayout1.temperature);
    const std::vector<std::vector<Request>> expected = {
        tickOf({current}), tickOf({speed}),       tickOf({current}),
        tickOf({speed}),   tickOf({temperature}), tickOf({current}),
        tickOf({speed}),   tickOf({current}),     tickOf({}),
        tickOf({speed}),
    };
    for (std::size_t t = 0; t < expected.size(); ++t)
        EXPECT_EQ(m.tickRequests(), expected[t]) << "tick " << t + 1;

    EXPECT_EQ(m.f.view.text(C::Edit_position), "-123");
    EXPECT_EQ(m.f.view.text(C::Edit_speed), "1234");
    EXPECT_EQ(m.f.view.text(C::Edit_current), "-2");
    EXPECT_EQ(m.f.view.text(C::Edit_TempMot), "-1");
    EXPECT_EQ(m.f.view.text(C::Edit_TempElt), "25");
    EXPECT_TRUE(m.f.view.timerEnabled(TimerId::Timer1));
    EXPECT_EQ(m.f.link.flags().pollTickActive.load(), 0);
}

// A resize restarts the rotation at its first slot.
TEST(Polling, AResizeRestartsTheRotation) {
    ModelFixture m;
    m.connect();
    m.tick();
    m.tick();
    m.f.view.setClientSize(1024, 768);
    m.f.form.FormResize();
    EXPECT_EQ(m.tickRequests(), tickOf({in1(kLayout1.current)}));
    EXPECT_EQ(m.tickRequests(), tickOf({in1(kLayout1.speed)}));
}

// The extra reads that fail show " - - - "; a closed port asks nothing and
// changes nothing.
TEST(Polling, FailedExtraReadsShowDashesAndAClosedPortDoesNothing) {
    ModelFixture m;
    m.connect();
    // The drive answers position, status and alarm, and nothing else.
    m.port.unanswered = [](const Request& r) {
        return r.start != kLayout1.position && r.start != kLayout1.status &&
               r.start != kLayout1.alarm;
    };
    for (int t = 0; t < 5; ++t) m.tick();
    EXPECT_FALSE(m.f.form.poll().commLost);
    for (C field : {C::Edit_current, C::Edit_speed, C::Edit_TempMot, C::Edit_TempElt})
        EXPECT_EQ(m.f.view.text(field), " - - - ") << ui::controlInfo(field).name;

    // Another window: its drive is lost, then its port is closed under a
    // running polling timer. The ticks ask nothing and change nothing.
    ModelFixture closed;
    closed.connect();
    int greyPaints = 0;
    closed.f.view.onFill = [&](C, uint32_t colour) { greyPaints += colour == grey ? 1 : 0; };
    closed.port.silent = true;
    closed.tick();
    ASSERT_TRUE(closed.f.form.poll().commLost);
    const int greyAfterLoss = greyPaints;
    ASSERT_EQ(closed.f.link.closePort(serial::SerialLink::activePort), 0);
    closed.f.view.setText(C::Edit_position, "77");
    for (int t = 0; t < 3; ++t) EXPECT_TRUE(closed.tickRequests().empty());
    EXPECT_EQ(greyPaints, greyAfterLoss);
    EXPECT_EQ(closed.f.form.poll().reconnectFailures, 0);
    EXPECT_EQ(closed.f.view.text(C::Edit_position), "77");
}

TEST(Polling, TemperaturesByLayout) {
    struct Case {
        int profile;
        uint16_t idWord;
        uint16_t raw;
        const char* motor;
        const char* electronics;  // nullptr: the field is hidden
        int motorWidth;           // at 800 x 480 the value fields are 250 wide
    };
    const Case cases[] = {
        {1, 0x1000, 0xFF19, "-1", "25", 124},
        {1, 0x1000, 0x1EE2, "30", "-30", 124},
        {0, 0x2000, 0xFF19, "-231", nullptr, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile) + " raw " + std::to_string(c.raw));
        sim::SimOptions options;
        options.profile = c.profile;
        options.idWord = c.idWord;
        ModelFixture m(options);
        const Layout& l = c.profile == 1 ? kLayout1 : kLayout0;
        m.port.setInput(l.temperature, c.raw);
        m.connect();
        for (int t = 0; t < 5; ++t) m.tick();  // the fifth tick reads the temperatures
        EXPECT_EQ(m.f.view.text(C::Edit_TempMot), c.motor);
        EXPECT_EQ(m.f.view.visible(C::Edit_TempElt), c.electronics != nullptr);
        if (c.electronics != nullptr) {
            EXPECT_EQ(m.f.view.text(C::Edit_TempElt), c.electronics);
        }
        EXPECT_EQ(m.f.view.geometry(C::Edit_TempMot).width, c.motorWidth);
    }
}

// A drive that stops answering: the indicators turn grey once, every later
// tick only looks for the drive, the sixth failure slows the ticks to
// 750 ms; when it answers again the ticks return to 50 ms and the next tick
// repaints everything.
TEST(Polling, ALostDriveGreysOnceThenOnlyReconnectsUntilItAnswers) {
    ModelFixture m;
    m.port.setInput(kLayout1.status, 0x0041);  // in position, running
    m.port.setInput(kLayout1.speed, 120);
    m.connect();
    // Five ticks: current, speed, current, speed, temperatures.
    for (int i = 0; i < 5; ++i) m.tick();
    ASSERT_EQ(m.f.view.fill(C::Circle2), green);
    ASSERT_EQ(m.f.view.fill(C::Circle3), green);
    constexpr C liveFields[] = {C::Edit_speed, C::Edit_current, C::Edit_TempMot, C::Edit_TempElt};
    ASSERT_EQ(m.f.view.text(C::Edit_speed), "120");
    for (C c : liveFields) ASSERT_NE(m.f.view.text(c), " - - - ") << ui::controlInfo(c).name;

    int greyPaints = 0;
    m.f.view.onFill = [&](C c, uint32_t colour) {
        if (c == C::Circle2 && colour == grey) ++greyPaints;
    };
    m.port.silent = true;
    m.tick();  // the position read fails; status and alarm reads follow and fail too
    EXPECT_TRUE(m.f.form.poll().commLost);
    for (C c : {C::Circle1, C::Circle2, C::Circle3, C::Circle4, C::Circle5, C::Circle6, C::Circle17,
                C::Circle31, C::Circle39, C::Circle42})
        EXPECT_EQ(m.f.view.fill(c), grey) << ui::controlInfo(c).name;
    EXPECT_FALSE(m.f.view.timerEnabled(TimerId::Timer3));
    // No value the drive gave before shows as current.
    for (C c : liveFields) EXPECT_EQ(m.f.view.text(c), " - - - ") << ui::controlInfo(c).name;

    // Reconnect ticks: the two identification probes and nothing else.
    const std::vector<Request> probes = {in1(kLayout1.idWord), in1(kLayout0.idWord)};
    for (int failure = 1; failure <= 7; ++failure) {
        EXPECT_EQ(m.tickRequests(), probes) << "failure " << failure;
        EXPECT_EQ(m.f.view.timerInterval(TimerId::Timer1), failure <= 5 ? 50 : 750)
            << "failure " << failure;
        EXPECT_TRUE(m.f.view.timerEnabled(TimerId::Timer1));
    }
    EXPECT_EQ(greyPaints, 1);
    EXPECT_EQ(m.f.view.text(C::Edit_position), " - - - ");
    // The position refresh of a parameter page fails as well (the layout of
    // a drive that is lost is forgotten: nothing is even sent), without
    // greying again.
    m.f.form.navigation().Button_setupClick();
    m.port.forget();
    m.f.form.polling().Timer2Timer();
    m.f.form.polling().Timer2Timer();
    EXPECT_TRUE(m.port.sent().empty());
    EXPECT_EQ(greyPaints, 1);
    m.f.form.navigation().Button_homeClick();

    m.port.silent = false;
    m.port.setInput(kLayout1.status, 0x0001);  // in position, standing
    // The reconnect tick identifies (reading the identification word once
    // more at the end: a reply to a request that failed before may still
    // have come), then reads the main page back: the target, who commands
    // the axis, the values of the target window (pulses per revolution,
    // preset, both delta spaces) and the alarm word, which repaints the
    // indicators.
    EXPECT_EQ(m.tickRequests(),
              (std::vector<Request>{
                  in1(kLayout1.idWord), in1(kLayout1.swVersion), in1(kLayout1.idWord),
                  Request{3, kTarget, 2}, Request{3, kSerialControl, 1}, Request{3, 0, 1},
                  Request{3, 18, 2}, Request{3, 9, 2}, Request{3, 11, 2}, in1(kLayout1.alarm)}));
    EXPECT_FALSE(m.f.form.poll().commLost);
    EXPECT_EQ(m.f.view.timerInterval(TimerId::Timer1), 50);
    EXPECT_EQ(m.f.view.fill(C::Circle2), green);
    // The next tick reads no extra value.
    EXPECT_EQ(m.tickRequests(), tickOf({}));
    EXPECT_EQ(m.f.view.fill(C::Circle2), green);
    for (C c : {C::Circle1, C::Circle3, C::Circle4, C::Circle5, C::Circle6})
        EXPECT_EQ(m.f.view.fill(c), white) << ui::controlInfo(c).name;
    EXPECT_EQ(greyPaints, 1);
    EXPECT_EQ(m.tickRequests(), tickOf({in1(kLayout1.speed)}));
}

// A tick works only when nothing else talks to the drive, and a page change
// made while it works keeps the timer as the new page wants it.
TEST(Polling, TicksSkipWhileOthersUseTheLinkAndFollowAPageChange) {
    struct Case {
        const char* what;
        std::function<void(ModelFixture&)> during;  // while the tick processes events
        bool reads;
        bool timer1After;
    };
    const Case cases[] = {
        {"nothing else", [](ModelFixture&) {}, true, true},
        {"a schedule step holds the polling",
         [](ModelFixture& m) { m.f.link.flags().pollingHeld.store(1); }, false, true},
        {"SETUP pressed", [](ModelFixture& m) { m.f.form.navigation().Button_setupClick(); }, false,
         false},
        {"the window closed", [](ModelFixture& m) { m.f.form.FormDestroy(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture m;
        m.connect();
        bool once = false;
        m.f.view.onProcessEvents = [&] {
            if (!std::exchange(once, true)) c.during(m);
        };
        m.port.forget();
        m.tick();
        m.f.view.onProcessEvents = nullptr;
        bool polled = false;
        for (const Request& r : m.port.sent()) polled |= r == in2(kLayout1.position);
        EXPECT_EQ(polled, c.reads);
        EXPECT_EQ(m.f.view.timerEnabled(TimerId::Timer1), c.timer1After);
        EXPECT_EQ(m.f.link.flags().pollTickActive.load(), 0);
    }
}

// A tick delivered while a page change identifies the drive (and lets the
// interface process its events) reads nothing; neither does one delivered
// inside another tick.
TEST(Polling, ATickInsideAnOperationOrAnotherTickDoesNothing) {
    ModelFixture m;
    m.connect();
    int nested = 0;
    m.f.view.onProcessEvents = [&] {
        if (nested++ < 3) m.tick();
    };
    m.f.form.navigation().Button_detailsClick();
    m.f.view.onProcessEvents = nullptr;
    ASSERT_GT(nested, 0);
    for (const Request& r : m.port.sent()) EXPECT_NE(r, in2(kLayout1.position));

    nested = 0;
    m.f.view.onProcessEvents = [&] {
        if (nested++ < 3) m.tick();
    };
    const std::vector<Request> sent = m.tickRequests();
    m.f.view.onProcessEvents = nullptr;
    EXPECT_EQ(sent, tickOf({in1(kLayout1.current)}));
}

// The paints of the status box and the details page as the ticks make them.
TEST(StatusDisplay, IndicatorsMarksAndBannerThroughTheTicks) {
    struct Case {
        const char* what;
        int profile;
        bool details;
        uint16_t status;
        uint16_t alarm;
        uint32_t invalidParams;
        std::vector<std::pair<C, uint32_t>> fills;
        std::vector<C> marksShown;  // every other mark hidden
        bool blinking;
    };
    const Case cases[] = {
        {"in position with an alarm",
         1,
         false,
         0x0021,
         0,
         0,
         {{C::Circle2, green}, {C::Circle17, green}, {C::Circle4, red}, {C::Circle21, red}},
         {},
         true},
        {"rejected parameters, layout 1, details shown",
         1,
         true,
         0,
         0x0021,
         0x0C,
         {{C::Circle7, red}, {C::Circle1, red}, {C::Circle11, red}, {C::Circle8, white}},
         {C::Circle_DmAccel, C::Circle_DmDecel},
         false},
        {"the same mask in layout 0 marks nothing", 0, true, 0, 0x0021, 0x0C, {}, {}, false},
        {"layout 0 marks by its own bits",
         0,
         false,
         0,
         0x0001,
         0x0180,
         {},
         {C::Circle_DmAccel, C::Circle_DmDecel},
         false},
        {"details hidden: its alarm rows keep their colour",
         1,
         false,
         0x0100,
         0x0028,
         0,
         {{C::Circle9, white}, {C::Circle1, red}, {C::Circle11, red}, {C::Circle24, white}},
         {},
         false},
        {"details shown: every row",
         1,
         true,
         0x1118,
         0x0008,
         0,
         {{C::Circle9, red},
          {C::Circle24, green},
          {C::Circle28, red},
          {C::Circle5, red},
          {C::Circle19, red},
          {C::Circle25, white}},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions options;
        options.profile = c.profile;
        if (c.profile == 0) options.idWord = 0x2000;
        ModelFixture m(options);
        const Layout& l = c.profile == 1 ? kLayout1 : kLayout0;
        m.connect();
        if (c.details) m.f.form.navigation().Button_detailsClick();
        m.port.setInput(l.status, c.status);
        m.port.setInput(l.alarm, c.alarm);
        m.port.setInput(l.invalidMask, static_cast<uint16_t>(c.invalidParams >> 16));
        m.port.setInput(l.invalidMask + 1, static_cast<uint16_t>(c.invalidParams & 0xFFFF));
        m.tick();
        for (const auto& [indicator, colour] : c.fills)
            EXPECT_EQ(m.f.view.fill(indicator), colour) << ui::controlInfo(indicator).name;
        // Every parameter's red mark, listed here rather than taken from the
        // painting's own table, so that a mark it forgets is seen.
        for (const C mark :
             {C::Circle_DmDistGiro, C::Circle_DmAccel, C::Circle_DmDecel, C::Circle_DmDeltaP,
              C::Circle_DmDeltaN, C::Circle_DmVelJog, C::Circle_DmVelFeed,
              C::Circle_DmTimeCorrSpunto, C::Circle_DmComplem, C::Circle_DmCorrMax,
              C::Circle_DmCorrSpunto, C::Circle_DmRatio, C::Circle_DmJogVal, C::Circle_DmPresetVal,
              C::Circle_DmKp, C::Circle_DmKi, C::Circle_DmTollTime, C::Circle_DmMaxFollErr}) {
            const bool shown =
                std::find(c.marksShown.begin(), c.marksShown.end(), mark) != c.marksShown.end();
            EXPECT_EQ(m.f.view.visible(mark), shown) << ui::controlInfo(mark).name;
        }
        EXPECT_EQ(m.f.view.timerEnabled(TimerId::Timer3), c.blinking);
    }
}

// The banner: Timer3 runs while the status word reports an alarm and each
// of its ticks turns the banner over; the first status without the alarm
// hides it at once and stops the timer. A mask read while the alarm word's
// bit 0 is clear is forgotten.
TEST(StatusDisplay, BannerBlinksWhileTheAlarmLasts) {
    ModelFixture m;
    m.connect();
    m.port.setInput(kLayout1.status, 0x0020);
    m.tick();
    ASSERT_TRUE(m.f.view.timerEnabled(TimerId::Timer3));
    EXPECT_EQ(m.f.view.timerInterval(TimerId::Timer3), 500);
    EXPECT_FALSE(m.f.view.visible(C::Label_mainAlarm));
    std::vector<bool> shown;
    for (int t = 0; t < 4; ++t) {
        m.f.form.statusDisplay().Timer3Timer();
        shown.push_back(m.f.view.visible(C::Label_mainAlarm));
        m.tick();  // the alarm goes on: the blink goes on undisturbed
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
    m.f.form.statusDisplay().Timer3Timer();
    ASSERT_TRUE(m.f.view.visible(C::Label_mainAlarm));

    m.port.setInput(kLayout1.status, 0x0000);
    m.port.setInput(kLayout1.alarm, 0x0001);
    m.port.setInput(kLayout1.invalidMask + 1, 0x0004);
    m.tick();
    EXPECT_FALSE(m.f.view.visible(C::Label_mainAlarm));
    EXPECT_FALSE(m.f.view.timerEnabled(TimerId::Timer3));
    EXPECT_EQ(m.f.view.fill(C::Circle4), white);
    EXPECT_TRUE(m.f.view.visible(C::Circle_DmAccel));
    m.port.setInput(kLayout1.alarm, 0x0000);  // the mask register still reads 4
    m.tick();
    EXPECT_FALSE(m.f.view.visible(C::Circle_DmAccel));
}

// The control-word writes of the buttons: each write reads the register
// first, so the drive's own bits (bit 5 here) pass through.
TEST(MotionButtons, ControlWordWritesOfEachButton) {
    using Press = std::function<void(MotionButtons&)>;
    struct Case {
        const char* what;
        int profile;
        uint16_t before;
        std::vector<Press> presses;
        std::vector<uint16_t> writes;
    };
    const Press stop = [](MotionButtons& b) { b.Button_stopMouseDown(); };
    const Press emergency = [](MotionButtons& b) { b.Button_emergencyMouseDown(); };
    const Press reset = [](MotionButtons& b) { b.Button_resetClick(); };
    const Press jogIncDown = [](MotionButtons& b) { b.Button_jogIncMouseDown(); };
    const Press jogIncUp = [](MotionButtons& b) { b.Button_jogIncMouseUp(); };
    const Press jogDecDown = [](MotionButtons& b) { b.Button_jogDecMouseDown(); };
    const Press jogDecUp = [](MotionButtons& b) { b.Button_jogDecMouseUp(); };
    const Press preset = [](MotionButtons& b) { b.Button_PresetClick(); };
    const Case cases[] = {
        {"STOP", 0, 0x0084, {stop}, {0x0080, 0x0084}},
        {"EMERGENCY then RESET",
         0,
         0x0084,
         {emergency, reset},
         {0x0084, 0x0004, 0x0004, 0x008C, 0x0084}},
        {"bit 5 is kept", 0, 0x00A4, {stop}, {0x00A0, 0x00A4}},
        // The option bits (12 torque, 14 brake, 4, 8, 13) go back as the
        // drive holds them, none set or all of them.
        {"layout 1, no option bit set", 1, 0x0084, {jogIncDown, jogIncUp}, {0x0085, 0x0084}},
        {"layout 1, every option bit set", 1, 0x7194, {jogIncDown, jogIncUp}, {0x7195, 0x7194}},
        {"jog + pressed while jog - is held",
         0,
         0x0084,
         {jogDecDown, jogIncDown, jogIncUp, jogDecUp},
         {0x0086, 0x0086, 0x0086, 0x0084}},
        {"PRESET", 0, 0x0084, {preset}, {0x0084, 0x0884, 0x0084}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions options;
        options.profile = c.profile;
        if (c.profile == 0) options.idWord = 0x2000;
        ModelFixture m(options);
        m.connect();
        m.port.setHolding(kControlWord, c.before);
        for (const Press& press : c.presses) press(m.f.form.motionButtons());
        EXPECT_EQ(m.port.writesTo(kControlWord), c.writes);
        // Every write was a read-modify-write of the control word.
        const std::vector<Request> sent = m.port.sent();
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (sent[i].function == 6) {
                ASSERT_GT(i, 0u);
                EXPECT_EQ(sent[i - 1], (Request{3, kControlWord, 1}));
            }
    }
}

// START confirms the target field first (written and committed: a pulse of
// bit 9), then pulses bit 6 unless the axis already stands at the target the
// drive holds. A target field that is not an integer stops it with the
// conversion error, naming the field, and sends nothing.
TEST(MotionButtons, StartPulsesUnlessTheAxisIsAtTheTarget) {
    sim::SimOptions options;
    options.profile = 0;
    options.idWord = 0x2000;
    ModelFixture m(options);
    m.connect();
    m.port.setHolding(kControlWord, 0x0084);
    m.port.setInput(kLayout0.position + 1, 500);
    m.tick();  // the position: 500
    m.port.forget();
    m.f.view.setText(C::Edit_target, "500");
    m.f.form.motionButtons().Button_startClick();
    EXPECT_EQ(m.port.holding(kTarget + 1), 500);
    EXPECT_EQ(m.port.writesTo(kControlWord), (std::vector<uint16_t>{0x0284, 0x0084}));

    m.port.forget();
    m.f.view.setText(C::Edit_target, "900");
    m.f.form.motionButtons().Button_startClick();
    EXPECT_EQ(m.port.holding(kTarget + 1), 900);
    EXPECT_EQ(m.port.writesTo(kControlWord),
              (std::vector<uint16_t>{0x0284, 0x0084, 0x00C4, 0x0084}));

    m.port.forget();
    m.f.view.setText(C::Edit_target, "9x");
    m.f.form.motionButtons().Button_startClick();
    EXPECT_TRUE(m.port.sent().empty());
    ASSERT_EQ(m.f.view.errors.size(), 1u);
    EXPECT_EQ(m.f.view.errors[0], "'9x' is not a valid integer value (Target position)");
    // The operation ended with the error: the next press works (the axis
    // is not at 800, so it starts).
    m.f.view.setText(C::Edit_target, "800");
    m.f.form.motionButtons().Button_startClick();
    EXPECT_EQ(m.port.writesTo(kControlWord),
              (std::vector<uint16_t>{0x0284, 0x0084, 0x00C4, 0x0084}));
}

// A target that does not reach the drive starts nothing: the axis would go
// to the target the drive still holds.
TEST(MotionButtons, StartSendsNoPulseWhenTheTargetWriteFails) {
    ModelFixture m;
    m.connect();
    m.tick();
    m.port.unanswered = [](const Request& r) { return r.function == 16 && r.start == kTarget; };
    m.port.forget();
    m.f.view.setText(C::Edit_target, "900");
    m.f.form.motionButtons().Button_startClick();
    for (const uint16_t word : m.port.writesTo(kControlWord))
        EXPECT_EQ(word & 0x0040, 0) << "a start bit was sent: " << word;
    EXPECT_EQ(m.f.view.text(C::Text_infoShort), "Connection ERROR");

    // Answered again (the field went back to the drive's target): typed
    // again, the press starts the move.
    m.port.unanswered = nullptr;
    m.port.forget();
    m.f.view.setText(C::Edit_target, "900");
    m.f.form.motionButtons().Button_startClick();
    EXPECT_EQ(m.port.holding(kTarget + 1), 900);
    const std::vector<uint16_t> words = m.port.writesTo(kControlWord);
    EXPECT_TRUE(
        std::any_of(words.begin(), words.end(), [](uint16_t w) { return (w & 0x0040) != 0; }));
}

// A status word reporting "executing" and "target reached" together clears
// the start bit at every read of it.
TEST(MotionButtons, EndOfCommandClearsAStartBitLeftSet) {
    ModelFixture m;
    m.connect();
    m.port.setHolding(kControlWord, 0x5044 | 0x80);
    m.port.setInput(kLayout1.status, 0x0180);
    m.tick();
    m.tick();
    EXPECT_EQ(m.port.writesTo(kControlWord), (std::vector<uint16_t>{0x5084, 0x5084}));
    m.port.forget();
    m.port.setInput(kLayout1.status, 0x0080);  // executing only
    m.tick();
    EXPECT_TRUE(m.port.writesTo(kControlWord).empty());
}

// A held jog never outlives the hand on the button: losing the focus or
// closing the window releases it; a press on a disabled button does nothing.
TEST(MotionButtons, AHeldJogIsReleasedByFocusLossAndClosing) {
    for (bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "focus lost");
        ModelFixture m;
        m.connect();
        m.port.setHolding(kControlWord, 0x0084);
        m.f.form.motionButtons().Button_jogDecMouseDown();
        ASSERT_EQ(m.port.holding(kControlWord) & 0x3, 0x2);
        if (closing)
            m.f.form.FormDestroy();
        else
            m.f.form.FormDeactivate();
        EXPECT_EQ(m.port.holding(kControlWord) & 0x3, 0);
        const std::size_t writes = m.port.writesTo(kControlWord).size();
        if (!closing) m.f.form.FormDeactivate();  // no jog held: nothing more
        EXPECT_EQ(m.port.writesTo(kControlWord).size(), writes);
    }

    ModelFixture m;
    m.connect();
    m.f.view.setEnabled(C::Button_jogInc, false);
    m.f.view.setEnabled(C::Button_emergency, false);
    m.f.form.motionButtons().Button_jogIncMouseDown();
    m.f.form.motionButtons().Button_jogIncMouseUp();
    m.f.form.motionButtons().Button_emergencyMouseDown();
    EXPECT_TRUE(m.port.writesTo(kControlWord).empty());
}

// STOP and EMERGENCY run even while another operation lets the interface
// process its events; a second START inside the first does nothing.
TEST(MotionButtons, StopAndEmergencyRunInsideAnOperation) {
    sim::SimOptions options;
    options.profile = 0;
    options.idWord = 0x2000;
    ModelFixture m(options);
    m.connect();
    m.port.setHolding(kControlWord, 0x0084);
    m.port.setHolding(kTarget + 1, 900);  // a START would move the axis
    int inside = 0;
    m.f.view.onProcessEvents = [&] {
        if (inside++ == 0) {
            m.f.form.motionButtons().Button_startClick();
            m.f.form.motionButtons().Button_stopMouseDown();
        }
    };
    m.f.form.navigation().Button_detailsClick();  // identifies, processing events
    m.f.view.onProcessEvents = nullptr;
    ASSERT_GT(inside, 0);
    EXPECT_EQ(m.port.writesTo(kControlWord), (std::vector<uint16_t>{0x0080, 0x0084}));
}

// Esc is the STOP pulse on the main page while the serial link commands the
// axis, and nothing anywhere else; it reaches the logic as the window's key
// binding.
TEST(Shortcuts, EscIsStopOnTheMainPageWithAuthorityOnly) {
    struct Case {
        const char* what;
        int profile;
        uint16_t idWord;
        uint16_t serialControl;
        std::function<void(MainForm&)> go;  // from the main page
        std::vector<uint16_t> writes;
    };
    const auto stay = [](MainForm&) {};
    const Case cases[] = {
        {"main page", 0, 0x2000, 0, stay, {0x0080, 0x0084}},
        {"details page",
         0,
         0x2000,
         0,
         [](MainForm& m) { m.navigation().Button_detailsClick(); },
         {}},
        {"schedule page",
         0,
         0x2000,
         0,
         [](MainForm& m) { m.navigation().Button_scheduleClick(); },
         {}},
        // Model 1 with a fieldbus interface, the fieldbus in command.
        {"fieldbus drive commanded by its fieldbus", 1, 0x3432, 0, stay, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions options;
        options.profile = c.profile;
        options.idWord = c.idWord;
        ModelFixture m(options);
        m.port.setHolding(kSerialControl, c.serialControl);
        m.connect();
        c.go(m.f.form);
        m.port.setHolding(kControlWord, 0x0084);
        m.port.forget();
        int escapes = 0;
        for (const ControlBinding& b : m.f.form.bindings().controls())
            if (b.control == C::Form1 && b.event == UiEvent::EscapeKey) ++escapes, b.handler();
        EXPECT_EQ(escapes, 1);
        EXPECT_EQ(m.port.writesTo(kControlWord), c.writes);
    }
}

// The pages follow the identified drive (the device profile's table).
TEST(DeviceProfile, VisibilityByLayoutModelBrakeAndInterface) {
    struct Case {
        const char* what;
        int profile;
        uint16_t idWord;
        std::vector<C> shown;
        std::vector<C> hidden;
        bool buttonsEnabled;
    };
    const std::vector<C> always = {C::Label28, C::Circle28};
    const std::vector<C> never = {C::Label43, C::Circle43, C::Label_gearRatio, C::Edit_gearRatio};
    const Case cases[] = {
        {"layout 1, model 4",
         1,
         0x1000,
         {C::Label39, C::Circle40, C::Label41, C::Circle42, C::Edit_TempElt, C::Label_TempMot,
          C::Label_TempElt, C::ComboEdit_Coppia},
         {C::Label29, C::Circle31, C::Label_out1, C::ComboEdit_out1, C::ComboEdit_out3, C::Label25,
          C::Circle27, C::Edit_kpCurrLoop, C::Label_startTorq, C::Edit_maxCurr, C::Switch_ModBus,
          C::Label32, C::ComboEdit_disabilitaFreno},
         true},
        {"layout 0, model 0",
         0,
         0x0000,
         {C::Label29, C::Circle31, C::Label_out1, C::ComboEdit_out2, C::Label_out3,
          C::Edit_kpCurrLoop, C::Edit_kiCurrLoop, C::Edit_startTorqTime, C::Label_maxCurr},
         {C::Edit_TempElt, C::Label_TempMot, C::Label_TempElt, C::Label39, C::Circle42, C::Label25,
          C::Switch_ModBus},
         true},
        {"layout 1, model 1: jog-button rows and one output",
         1,
         0x3032,
         {C::Label25, C::Circle26, C::Label27, C::Circle29, C::Label_out1, C::ComboEdit_out1},
         {C::Label_out2, C::ComboEdit_out3, C::Edit_maxCurr},
         true},
        {"brake variant: auto brake in place of the torque",
         0,
         0x0080,
         {C::ComboEdit_disabilitaFreno, C::Label_disabilitaFreno},
         {C::ComboEdit_Coppia, C::Label_Coppia},
         true},
        {"fieldbus drive without authority",
         1,
         0x3432,
         {C::Switch_ModBus, C::Label32, C::Label33},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions options;
        options.profile = c.profile;
        options.idWord = c.idWord;
        ModelFixture m(options);
        m.port.setHolding(kSerialControl, 0);
        m.connect();
        for (C s : c.shown) EXPECT_TRUE(m.f.view.visible(s)) << ui::controlInfo(s).name;
        for (C s : always) EXPECT_TRUE(m.f.view.visible(s)) << ui::controlInfo(s).name;
        for (C h : c.hidden) EXPECT_FALSE(m.f.view.visible(h)) << ui::controlInfo(h).name;
        for (C h : never) EXPECT_FALSE(m.f.view.visible(h)) << ui::controlInfo(h).name;
        for (C b : {C::Button_jogInc, C::Button_jogDec, C::Button_emergency, C::Button_start,
                    C::Button_stop, C::Button_reset, C::Button_reset1})
            EXPECT_EQ(m.f.view.enabled(b), c.buttonsEnabled) << ui::controlInfo(b).name;
    }
}

// A drive of the other layout at the next connect reshapes the pages and the
// masks: the same STOP writes the bits of the new layout.
TEST(DeviceProfile, AnotherLayoutAtTheNextConnectChangesTheMasks) {
    ModelFixture m;
    m.connect();
    m.f.form.navigation().Button_backClick();
    m.port.model = sim::DriveModel([] {
        sim::SimOptions o;
        o.profile = 0;
        o.idWord = 0x2000;
        return o;
    }());
    m.port.setHolding(kControlWord, 0x0084);
    m.connect();
    EXPECT_FALSE(m.f.view.visible(C::Edit_TempElt));
    m.f.form.motionButtons().Button_stopMouseDown();
    EXPECT_EQ(m.port.writesTo(kControlWord), (std::vector<uint16_t>{0x0080, 0x0084}));
}

// The authority switch over the real line: a fieldbus drive whose register
// gives the authority to the fieldbus; the user hands it to the serial link;
// a drive that does not answer the hand-over gets the switch back after
// 200 ms.
TEST(CommandAuthority, SwitchHandsTheAuthorityOverOnAFieldbusDrive) {
    FormFixture f;
    sim::SimOptions options;
    options.idWord = 0x3432;  // model 1, EtherCAT
    sim::SimulatedDrive& drive = f.startDrive(options);
    ASSERT_TRUE(drive.setHolding(kSerialControl, 0x0000));
    f.form.FormCreate(1033);
    f.form.connectionSearch().Button_enterCOMClick();
    ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    CommandAuthority& authority = f.form.commandAuthority();
    EXPECT_TRUE(f.view.visible(C::Switch_ModBus));
    EXPECT_FALSE(f.view.checked(C::Switch_ModBus));
    for (C b : {C::Button_jogInc, C::Button_jogDec, C::Button_emergency, C::Button_start,
                C::Button_stop, C::Button_reset})
        EXPECT_FALSE(f.view.enabled(b)) << ui::controlInfo(b).name;

    f.view.setChecked(C::Switch_ModBus, true);  // the user flips it
    authority.Switch_ModBusSwitch();
    EXPECT_EQ(drive.holding(kSerialControl), 2);
    EXPECT_TRUE(f.view.checked(C::Switch_ModBus));
    EXPECT_TRUE(authority.serialControl());
    for (C b : {C::Button_jogInc, C::Button_jogDec, C::Button_emergency, C::Button_start,
                C::Button_stop, C::Button_reset})
        EXPECT_TRUE(f.view.enabled(b)) << ui::controlInfo(b).name;

    drive.setFaults(sim::faultBit(sim::Fault::Silent));
    f.view.setChecked(C::Switch_ModBus, false);
    const auto start = std::chrono::steady_clock::now();
    authority.Switch_ModBusSwitch();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(f.view.checked(C::Switch_ModBus));  // back where the drive still is
    EXPECT_GE(took, 200ms);
    EXPECT_EQ(drive.holding(kSerialControl), 2);
    EXPECT_TRUE(f.view.enabled(C::Button_start));
}

// The program's own changes of the switch write nothing, even where the
// switch reports them as its event (as a real switch does when its state
// changes); a serial-only drive writes nothing either.
TEST(CommandAuthority, ProgramChangesOfTheSwitchWriteNothing) {
    struct Case {
        uint16_t idWord;
        uint16_t atConnect;  // the register when the drive is found
        uint16_t later;      // and when it is read again
        bool on;             // what the switch shows at the end
    };
    const Case cases[] = {
        {0x3432, 0x0100, 0x0102, true},
        {0x3432, 0x0102, 0x0100, false},
        {0x3032, 0x0100, 0x0000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.idWord) + " " + std::to_string(c.later));
        sim::SimOptions options;
        options.idWord = c.idWord;
        ModelFixture m(options);
        m.port.setHolding(kSerialControl, c.atConnect);
        int echoes = 0;
        bool shown = false;
        m.f.view.onChecked = [&](C control, bool on) {
            if (control != C::Switch_ModBus || on == std::exchange(shown, on)) return;
            ++echoes;
            m.f.form.commandAuthority().Switch_ModBusSwitch();
        };
        m.connect();
        m.port.setHolding(kSerialControl, c.later);
        EXPECT_EQ(m.f.form.commandAuthority().readSerialControl(), 0);
        EXPECT_GT(echoes, 0);
        EXPECT_TRUE(m.port.writesTo(kSerialControl).empty());
        EXPECT_EQ(m.port.holding(kSerialControl), c.later);
        EXPECT_EQ(m.f.view.checked(C::Switch_ModBus), c.on);
        EXPECT_EQ(m.f.view.enabled(C::Button_stop), c.on);
    }
}

// A flip while another operation runs asks nothing and shows the authority
// as it is.
TEST(CommandAuthority, AFlipDuringAnOperationIsUndone) {
    sim::SimOptions options;
    options.idWord = 0x3432;
    ModelFixture m(options);
    m.port.setHolding(kSerialControl, 0);
    m.connect();
    bool flipped = false;
    m.f.view.onProcessEvents = [&] {
        if (std::exchange(flipped, true)) return;
        m.f.view.setChecked(C::Switch_ModBus, true);
        m.f.form.commandAuthority().Switch_ModBusSwitch();
    };
    m.f.form.navigation().Button_detailsClick();
    m.f.view.onProcessEvents = nullptr;
    ASSERT_TRUE(flipped);
    EXPECT_FALSE(m.f.view.checked(C::Switch_ModBus));
    EXPECT_TRUE(m.port.writesTo(kSerialControl).empty());
}

// End to end over a pseudo-terminal: the motion buttons leave the control
// word as the drive should hold it after each.
TEST(MotionButtonsOnTheLine, ControlWordAfterEachButton) {
    FormFixture f;
    sim::SimulatedDrive& drive = f.startDrive({});
    ASSERT_TRUE(drive.setHolding(kControlWord, 0x0084));
    f.form.FormCreate(1033);
    f.form.connectionSearch().Button_enterCOMClick();
    ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    MotionButtons& b = f.form.motionButtons();
    struct Step {
        const char* what;
        std::function<void()> press;
        uint16_t word;  // the option bits (none) as the drive holds them
    };
    const Step steps[] = {
        {"jog + down", [&] { b.Button_jogIncMouseDown(); }, 0x0085},
        {"jog + up", [&] { b.Button_jogIncMouseUp(); }, 0x0084},
        {"jog - down", [&] { b.Button_jogDecMouseDown(); }, 0x0086},
        {"focus lost", [&] { f.form.FormDeactivate(); }, 0x0084},
        {"stop", [&] { b.Button_stopMouseDown(); }, 0x0084},
        {"emergency", [&] { b.Button_emergencyMouseDown(); }, 0x0004},
        {"reset", [&] { b.Button_resetClick(); }, 0x0084},
        {"preset", [&] { b.Button_PresetClick(); }, 0x0084},
    };
    for (const Step& s : steps) {
        s.press();
        EXPECT_EQ(drive.holding(kControlWord), s.word) << s.what;
    }
}

// The adapter is pulled out (the drive's line hangs up): the window notices
// at the next position read, closes the dead port, and keeps looking; once
// the drive is back at the same path the ticks open it with the same line
// and the main page comes back, all without a user action.
TEST(UnpluggedAdapter, TheTicksOpenThePortAgainWhenTheDriveComesBack) {
    const testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir / "port";

    FormFixture f;
    sim::SimOptions options;
    options.linkPath = path;
    options.baud = 19200;
    options.parity = serial::Parity::Odd;
    f.startDrive(options);
    f.form.FormCreate(1033);
    f.view.setItemIndex(C::ComboEdit_baudRate, 1);
    f.view.setItemIndex(C::ComboEdit_parityBit, 1);
    {
        const testing::Deadline deadline(30s, "connecting");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    Polling& polling = f.form.polling();
    polling.Timer1Timer();
    ASSERT_FALSE(f.form.poll().commLost);

    f.sim->setFaults(sim::faultBit(sim::Fault::Hangup));
    {
        const testing::Deadline deadline(10s, "the tick after the hang-up");
        polling.Timer1Timer();
    }
    ASSERT_TRUE(f.form.poll().commLost);
    EXPECT_EQ(f.view.fill(C::Circle2), grey);
    f.sim->stop();  // the device is gone: so is its path

    for (int t = 0; t < 3; ++t) {
        const testing::Deadline deadline(10s, "a reconnect tick while unplugged");
        polling.Timer1Timer();
        EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
        EXPECT_TRUE(f.form.poll().commLost);
    }

    // Plugged in again: the same path, another device behind it.
    sim::SimulatedDrive again(options);
    std::string error;
    ASSERT_TRUE(again.start(&error)) << error;
    ASSERT_TRUE(again.setInput(kLayout1.status, 0x0001));
    {
        const testing::Deadline deadline(10s, "the reconnect tick after the replug");
        polling.Timer1Timer();
    }
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_FALSE(f.form.poll().commLost);
    EXPECT_EQ(f.link.active().lineSettings.baudRate, 19200u);
    EXPECT_EQ(f.link.active().lineSettings.parity, serial::Parity::Odd);
    polling.Timer1Timer();
    // What the drive holds now (a drive whose axis moves by itself may have
    // put its own state there).
    const uint16_t status = again.input(kLayout1.status).value_or(0);
    const auto position = static_cast<int32_t>(
        static_cast<uint32_t>(again.input(kLayout1.position).value_or(0)) << 16 |
        again.input(kLayout1.position + 1).value_or(0));
    EXPECT_EQ(f.view.fill(C::Circle2), (status & 1U) != 0 ? green : white);
    EXPECT_EQ(f.view.text(C::Edit_position), std::to_string(position));
    EXPECT_EQ(f.form.navigation().currentPage(), page::main);
    EXPECT_GT(again.requestsAnswered(), 3);
    again.stop();
}

// A silent drive at real line timing: one grey paint, then reconnect ticks
// that cost two probe time-outs each and never the polling reads.
TEST(LostDriveOnTheLine, SilentDriveOnlyGetsReconnectTicks) {
    FormFixture f;
    sim::SimulatedDrive& drive = f.startDrive({});
    f.form.FormCreate(1033);
    f.form.connectionSearch().Button_enterCOMClick();
    ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    f.form.polling().Timer1Timer();
    drive.setFaults(sim::faultBit(sim::Fault::Silent));
    const int ignoredBefore = drive.framesIgnored();
    f.form.polling().Timer1Timer();
    EXPECT_TRUE(f.form.poll().commLost);
    // The extra read (speed), position, status, alarm.
    EXPECT_EQ(drive.framesIgnored() - ignoredBefore, 4);
    const auto start = std::chrono::steady_clock::now();
    f.form.polling().Timer1Timer();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(drive.framesIgnored() - ignoredBefore, 6);  // the two probes
    EXPECT_GE(took, 2 * 251ms);
    EXPECT_LT(took, 2s);

    drive.setFaults(0);
    f.form.polling().Timer1Timer();
    EXPECT_FALSE(f.form.poll().commLost);
    f.form.polling().Timer1Timer();
    EXPECT_EQ(f.view.fill(C::Circle1), white);
}

// Against a simulated drive whose axis moves by itself. Disabled until the
// simulated drive moves its axis (the lead enables them after that merge):
// each runs the real polling ticks until what the window shows follows the
// motion, within a deadline.
class MovingAxis : public ::testing::Test {
protected:
    void SetUp() override {
        drive_ = &f.startDrive({});
        f.form.FormCreate(1033);
        f.form.connectionSearch().Button_enterCOMClick();
        ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    }
    // Ticks until the condition holds or the time is up.
    bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            f.form.polling().Timer1Timer();
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    int32_t position() { return parseInt(f.view.text(C::Edit_position)); }
    void setTarget(int32_t target) {
        const auto raw = static_cast<uint32_t>(target);
        ASSERT_TRUE(drive_->setHolding(kTarget, static_cast<uint16_t>(raw >> 16)));
        ASSERT_TRUE(drive_->setHolding(kTarget + 1, static_cast<uint16_t>(raw & 0xFFFF)));
        f.view.setText(C::Edit_target, std::to_string(target));
    }
    bool running() { return f.view.fill(C::Circle3) == green; }

    FormFixture f;
    sim::SimulatedDrive* drive_ = nullptr;
};

TEST_F(MovingAxis, JogMovesWhileHeldAndStopsOnRelease) {
    pollUntil([] { return false; }, 200ms);
    const int32_t start = position();
    f.form.motionButtons().Button_jogIncMouseDown();
    EXPECT_TRUE(pollUntil([&] { return position() > start + 10; }));
    f.form.motionButtons().Button_jogIncMouseUp();
    EXPECT_TRUE(pollUntil([&] { return !running(); }));
    // A tick reads the position before the status: the position shown in the
    // tick that first sees the axis still may be from just before it stopped.
    f.form.polling().Timer1Timer();
    const int32_t stopped = position();
    pollUntil([] { return false; }, 300ms);
    EXPECT_EQ(position(), stopped);
    EXPECT_EQ(drive_->holding(kControlWord).value_or(0) & 0x3, 0);
}

TEST_F(MovingAxis, StartReachesTheTargetAndStopEndsAMove) {
    pollUntil([] { return false; }, 200ms);
    const int32_t target = position() + 300;
    setTarget(target);
    f.form.motionButtons().Button_startClick();
    EXPECT_TRUE(pollUntil([&] { return position() == target && !running(); }));
    EXPECT_EQ(f.view.fill(C::Circle2), green);                       // in position
    EXPECT_EQ(drive_->holding(kControlWord).value_or(0) & 0x40, 0);  // no start bit left

    // Far, but inside the drive's software limits (preset ± 1000000).
    setTarget(target + 100000);
    f.form.motionButtons().Button_startClick();
    ASSERT_TRUE(pollUntil([&] { return running(); }));
    f.form.motionButtons().Button_stopMouseDown();
    EXPECT_TRUE(pollUntil([&] { return !running(); }));
    // A tick reads the position before the status: the position shown in the
    // tick that first sees the axis still may be from just before it stopped.
    f.form.polling().Timer1Timer();
    const int32_t stopped = position();
    EXPECT_LT(stopped, target + 100000);
    pollUntil([] { return false; }, 300ms);
    EXPECT_EQ(position(), stopped);
}

TEST_F(MovingAxis, EmergencyUntilResetThenPreset) {
    f.form.motionButtons().Button_emergencyMouseDown();
    EXPECT_TRUE(pollUntil([&] { return f.view.fill(C::Circle4) == red; }));  // alarm occurred
    f.form.navigation().Button_detailsClick();
    EXPECT_TRUE(pollUntil([&] { return f.view.fill(C::Circle12) == red; }));  // emergency
    f.form.motionButtons().Button_resetClick();
    EXPECT_TRUE(pollUntil(
        [&] { return f.view.fill(C::Circle4) == white && f.view.fill(C::Circle12) == white; }));
    EXPECT_NE(drive_->holding(kControlWord).value_or(0) & 0x80, 0);

    constexpr uint16_t presetRegister = 18;  // layout 1, two registers
    ASSERT_TRUE(drive_->setHolding(presetRegister, 0));
    ASSERT_TRUE(drive_->setHolding(presetRegister + 1, 1234));
    f.form.motionButtons().Button_PresetClick();
    EXPECT_TRUE(pollUntil([&] { return position() == 1234; }));
}

}  // namespace
}  // namespace selvane::form

namespace selvane::form {
namespace {

// An alarm reset that leaves alarms standing (their cause is still there)
// names them; the one it cleared is not named, and a reset that clears
// everything says nothing.
TEST_F(MovingAxis, AnAlarmResetThatLeavesAlarmsStandingNamesThem) {
    drive_->setStandingAlarms(0x0200);  // motor overtemperature, still hot
    drive_->raiseAlarms(0x0008);        // following error
    ASSERT_TRUE(pollUntil([&] { return f.view.fill(C::Circle4) == red; }));
    f.form.motionButtons().Button_resetClick();
    ASSERT_EQ(f.view.errors.size(), 1u);
    EXPECT_NE(f.view.errors[0].find("still active: Motor Overtemp."), std::string::npos)
        << f.view.errors[0];
    EXPECT_EQ(f.view.errors[0].find("Following error"), std::string::npos) << f.view.errors[0];

    drive_->setStandingAlarms(0);  // cooled down: the next reset clears it
    f.form.motionButtons().Button_resetClick();
    EXPECT_EQ(f.view.errors.size(), 1u);
    EXPECT_TRUE(pollUntil([&] { return f.view.fill(C::Circle4) == white; }));
}

// PRESET's EXECUTE says in the information line that it was done, until the
// next page change brings the model line back.
TEST_F(MovingAxis, PresetSaysItWasDoneUntilThePageChanges) {
    const std::string modelLine = f.view.text(C::Text_infoShort);
    ASSERT_FALSE(modelLine.empty());
    f.form.motionButtons().Button_PresetClick();
    EXPECT_EQ(f.view.text(C::Text_infoShort), "Preset done");
    EXPECT_EQ(f.view.fill(C::Text_infoShort), green);
    f.form.navigation().Button_scheduleClick();
    EXPECT_EQ(f.view.text(C::Text_infoShort), modelLine);
}

// BACK from the main page closes the port: the banner, the indicators, the
// live values, the model line and the drive's information go with it.
TEST(Disconnect, NothingOfTheLastDriveStaysOnThePages) {
    sim::SimOptions options;
    options.startAlarms = 0x0008;  // a following error standing
    ModelFixture m(options);
    m.connect();
    for (int i = 0; i < 6; ++i) m.tick();
    m.f.form.statusDisplay().Timer3Timer();
    ASSERT_TRUE(m.f.view.visible(C::Label_mainAlarm));
    ASSERT_EQ(m.f.view.fill(C::Circle4), red);
    ASSERT_FALSE(m.f.view.text(C::Edit_position).empty());
    ASSERT_FALSE(m.f.view.text(C::Text_infoShort).empty());

    m.f.form.navigation().Button_backClick();
    ASSERT_EQ(m.f.form.navigation().currentPage(), page::connection);
    EXPECT_FALSE(m.f.view.visible(C::Label_mainAlarm));
    EXPECT_FALSE(m.f.view.timerEnabled(TimerId::Timer3));
    for (C indicator : drive::statusIndicators())
        EXPECT_EQ(m.f.view.fill(indicator), white) << ui::controlInfo(indicator).name;
    for (C field : {C::Edit_position, C::Edit_target, C::Edit_speed, C::Edit_current,
                    C::Edit_TempMot, C::Edit_TempElt, C::Text_infoShort, C::Text_info})
        EXPECT_EQ(m.f.view.text(field), "") << ui::controlInfo(field).name;
    EXPECT_EQ(m.f.form.identity().modelIndex, -1);

    // The next connection shows its own drive again.
    m.connect();
    EXPECT_FALSE(m.f.view.text(C::Text_infoShort).empty());
}

}  // namespace
}  // namespace selvane::form
