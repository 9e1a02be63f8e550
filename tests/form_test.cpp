#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <utility>

#include "deadline.h"
#include "form_fixture.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using testing::Deadline;
using testing::FormFixture;
using C = ui::Control;
using ui::TimerId;

// A port that opens but whose every read fails at once: a drive that is gone,
// without waiting for time-outs.
class DeadLineDriver : public serial::PortDriver {
public:
    serial::Handle open(const std::string&, serial::OpenFailure&) override { return 42; }
    bool close(serial::Handle) override { return true; }
    bool getLineState(serial::Handle, serial::LineSettings&) override { return true; }
    bool setLineState(serial::Handle, const serial::LineSettings&) override { return true; }
    bool getTimeouts(serial::Handle, serial::Timeouts&) override { return true; }
    bool setTimeouts(serial::Handle, const serial::Timeouts&) override { return true; }
    bool setupQueues(serial::Handle, uint32_t, uint32_t) override { return true; }
    bool purge(serial::Handle, unsigned) override { return true; }
    bool read(serial::Handle, uint8_t*, uint32_t, uint32_t& got) override {
        got = 0;
        return false;
    }
    bool write(serial::Handle, const uint8_t*, uint32_t n, uint32_t& written) override {
        written = n;
        ++frames;
        return true;
    }
    int frames = 0;
};

int visiblePanels(const ui::View& view) {
    int shown = 0;
    for (int p = page::first; p <= page::last; ++p) shown += view.visible(pagePanel(p)) ? 1 : 0;
    return shown;
}

TEST(StartUp, ConnectionPageWithTimersOffAndInputRules) {
    FormFixture f({"ttyS0"});
    f.form.FormCreate(1033);
    EXPECT_EQ(f.form.navigation().currentPage(), page::connection);
    EXPECT_EQ(f.form.navigation().previousPage(), page::connection);
    EXPECT_EQ(f.view.clientWidth(), 800);
    EXPECT_EQ(f.view.clientHeight(), 480);
    EXPECT_TRUE(f.view.visible(C::Panel_setCOM));
    EXPECT_EQ(visiblePanels(f.view), 1);
    for (C b : {C::Button_home, C::Button_back, C::Button_setup, C::Button_schedule, C::Button_Fw})
        EXPECT_FALSE(f.view.visible(b)) << ui::controlInfo(b).name;
    // No drive yet: no model line.
    EXPECT_FALSE(f.view.visible(C::Text_infoShort));
    for (TimerId t : {TimerId::Timer1, TimerId::Timer2, TimerId::Timer3, TimerId::Timer_Hint})
        EXPECT_FALSE(f.view.timerEnabled(t));
    EXPECT_EQ(f.view.timerInterval(TimerId::Timer1), 50);
    EXPECT_TRUE(f.view.visible(C::Button_extended));
    EXPECT_EQ(f.form.identity().modelIndex, -1);
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));

    struct Typing {
        C field;
        const char* before;
        const char* typed;
        const char* after;
    };
    const Typing cases[] = {
        {C::Edit_nodeID, "1", "a", "1"},      // letters are ignored
        {C::Edit_nodeID, "1", "234", "123"},  // a fourth digit is refused
        {C::Edit_pulsePerRev, "", "-", ""},   // no minus sign in unsigned fields
        {C::Edit_target, "", "-5", "-5"},
        {C::Edit_deltaSpaceNeg, "", "-1234567890", "1234567890"},
        {C::Edit_schedTarg1, "", "-1234567890", "-12345678"},
        {C::Edit_schedTemp6, "", "12.5s", "125"},
    };
    for (const Typing& t : cases) {
        f.view.setText(t.field, t.before);
        EXPECT_EQ(f.view.typeText(t.field, t.typed), t.after) << ui::controlInfo(t.field).name;
    }
    for (C ro : {C::Edit_position, C::Edit_current, C::Edit_speed, C::Edit_TempMot, C::Edit_TempElt,
                 C::Edit_gearRatio})
        EXPECT_TRUE(f.view.readOnly(ro)) << ui::controlInfo(ro).name;
    EXPECT_FALSE(f.view.readOnly(C::Edit_target));
    // The status labels are 170 wide where the box has room; at the design
    // size the right column stops inside the box's border.
    EXPECT_EQ(f.view.geometry(C::Label1).width, 170);
    EXPECT_LE(f.view.geometry(C::Label5).x + f.view.geometry(C::Label5).width,
              f.view.geometry(C::Panel_status).width);
}

TEST(StartUp, LanguageFollowsTheSystemAndTheFlags) {
    struct Case {
        const char* locale;
        bool italian;
    };
    const Case cases[] = {{"it_IT.UTF-8", true}, {"it_IT", true},  {"it_CH", false},
                          {"it", false},         {"en_GB", false}, {"C", false}};
    for (const Case& c : cases) {
        FormFixture f;
        f.form.FormCreate(languageIdForLocale(c.locale));
        EXPECT_EQ(f.form.italianLanguage(), c.italian ? 1 : 0) << c.locale;
        EXPECT_EQ(f.view.text(C::Label_status), c.italian ? "STATO" : "STATUS") << c.locale;
        EXPECT_EQ(f.view.text(C::Label_position),
                  c.italian ? "Posizione attuale" : "Current position");
        EXPECT_EQ(f.view.items(C::ComboEdit_countDir),
                  c.italian ? (std::vector<std::string>{"Oraria", "Antioraria"})
                            : (std::vector<std::string>{"CW", "CCW"}));
    }
    FormFixture f;
    f.form.FormCreate(1033);
    f.form.languages().Image_flagITClick();
    EXPECT_EQ(f.view.text(C::Label_limit1), "Finecorsa SW+");
    EXPECT_EQ(f.view.text(C::Text_info).rfind("Modello     : ", 0), 0u);
    // The information text follows the language; the connection page still
    // shows no model line.
    EXPECT_FALSE(f.view.visible(C::Text_infoShort));
    f.form.languages().Image_flagENClick();
    EXPECT_EQ(f.view.text(C::Label_limit1), "SW Limit switch +");
    EXPECT_EQ(f.view.text(C::Text_info).rfind("Model       : ", 0), 0u);
    EXPECT_FALSE(f.view.visible(C::Text_infoShort));
}

TEST(Navigation, PagesButtonsAndTimers) {
    FormFixture f;
    f.form.FormCreate(1033);
    Navigation& nav = f.form.navigation();
    // The pages a connected tool shows (the port state plays no part here).
    nav.goToPage(page::main);
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer1));
    for (C b : {C::Button_home, C::Button_back, C::Button_setup, C::Button_schedule, C::Button_Fw})
        EXPECT_TRUE(f.view.visible(b));
    EXPECT_TRUE(f.view.visible(C::Text_infoShort));

    nav.Button_setupClick();
    EXPECT_EQ(nav.currentPage(), page::setup);
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer2));
    EXPECT_FALSE(f.view.timerEnabled(TimerId::Timer1));
    const int eventsBefore = f.view.processEventsCalls;
    nav.Button_setupClick();  // already there: nothing happens
    nav.Button_normalClick();
    EXPECT_EQ(f.view.processEventsCalls, eventsBefore);

    nav.Button_advancedClick();
    EXPECT_EQ(nav.currentPage(), page::advancedSetup);
    nav.Button_backClick();
    EXPECT_EQ(nav.currentPage(), page::setup);
    nav.Button_backClick();
    EXPECT_EQ(nav.currentPage(), page::advancedSetup);

    // Details from a parameter page: both timers run.
    nav.Button_detailsClick();
    EXPECT_TRUE(f.view.visible(C::Panel_details));
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer1));
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer2));

    nav.Button_FwClick();
    EXPECT_TRUE(f.view.visible(C::Panel_Fw));
    EXPECT_FALSE(f.view.visible(C::Button_setup));
    EXPECT_FALSE(f.view.visible(C::Button_schedule));
    EXPECT_TRUE(f.view.visible(C::Button_home));
    EXPECT_TRUE(f.view.visible(C::Button_back));
    EXPECT_FALSE(f.view.timerEnabled(TimerId::Timer1));

    nav.Button_homeClick();
    EXPECT_EQ(nav.currentPage(), page::main);
    nav.Button_homeClick();
    EXPECT_EQ(nav.currentPage(), page::main);
    for (C b : {C::Button_normal, C::Button_normal_2, C::Button_advanced, C::Button_advanced_2,
                C::Button_extended})
        EXPECT_TRUE(f.view.enabled(b));

    // Exactly one page panel is visible after every change.
    for (int p = page::first; p <= page::last; ++p) {
        nav.goToPage(p);
        EXPECT_EQ(visiblePanels(f.view), 1) << "page " << p;
        EXPECT_TRUE(f.view.visible(pagePanel(p)));
        EXPECT_EQ(f.view.visible(C::Text_infoShort), p != page::connection) << "page " << p;
    }
}

TEST(Navigation, BackOnTheMainPageClosesThePortAndHomeOnTheConnectionPageOpensIt) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    FormFixture f({pty.slavePath()});
    f.form.FormCreate(1033);
    Navigation& nav = f.form.navigation();
    ASSERT_EQ(f.form.connection().connect(), ConnectResult::opened);
    nav.goToPage(page::main);
    nav.Button_backClick();
    EXPECT_EQ(nav.currentPage(), page::connection);
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_FALSE(f.view.timerEnabled(TimerId::Timer1));
    for (C b : {C::Button_home, C::Button_back, C::Button_setup, C::Button_schedule, C::Button_Fw})
        EXPECT_FALSE(f.view.visible(b));

    // HOME on the connection page opens the port and checks the node id,
    // without identifying and without a page change.
    struct Home {
        const char* node;
        bool idError;
        const char* nodeAfter;
        uint8_t nodeId;
    };
    const Home homes[] = {{"248", true, "1", 1}, {"17", false, "17", 17}, {"0", true, "1", 1}};
    for (const Home& h : homes) {
        f.view.setText(C::Edit_nodeID, h.node);
        nav.Button_homeClick();
        EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort)) << h.node;
        EXPECT_EQ(f.view.visible(C::Label_idError), h.idError) << h.node;
        EXPECT_EQ(f.view.text(C::Edit_nodeID), h.nodeAfter) << h.node;
        EXPECT_EQ(f.drive.nodeId, h.nodeId) << h.node;
        EXPECT_EQ(nav.currentPage(), page::connection);
    }
    EXPECT_TRUE(pty.receive(1, 30).empty());

    // While a schedule runs, the connection page is not shown and the port stays.
    f.form.setScheduleRunning(true);
    nav.goToPage(page::connection);
    EXPECT_EQ(nav.currentPage(), page::connection);
    EXPECT_TRUE(f.view.visible(C::Panel_main));
    EXPECT_FALSE(f.view.visible(C::Panel_setCOM));
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
}

// A second navigation click delivered while a page change lets the
// interface process its events is ignored: the first change completes alone.
TEST(Navigation, AClickDuringAPageChangeIsIgnored) {
    struct Case {
        const char* what;
        void (Navigation::*first)();
        void (Navigation::*second)();
        int page;
        bool timer1;
        bool timer2;
    };
    const Case cases[] = {
        {"SETUP then DETAILS", &Navigation::Button_setupClick, &Navigation::Button_detailsClick,
         page::setup, false, true},
        {"DETAILS then SETUP", &Navigation::Button_detailsClick, &Navigation::Button_setupClick,
         page::details, true, false},
        {"DETAILS twice", &Navigation::Button_detailsClick, &Navigation::Button_detailsClick,
         page::details, true, false},
        {"ADVANCED then BACK", &Navigation::Button_advancedClick, &Navigation::Button_backClick,
         page::advancedSetup, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        sim::SimOptions drive;
        drive.profile = 0;
        drive.idWord = 0x2000;
        f.startDrive(drive);
        f.form.FormCreate(1033);
        ASSERT_TRUE(f.connectOnly());
        Navigation& nav = f.form.navigation();
        nav.goToPage(page::main);

        int secondClicks = 0;
        f.view.onProcessEvents = [&] {
            if (secondClicks++ == 0) (nav.*c.second)();
        };
        {
            const Deadline deadline(10s, c.what);
            (nav.*c.first)();
        }
        f.view.onProcessEvents = nullptr;
        EXPECT_GT(secondClicks, 0);
        EXPECT_EQ(nav.currentPage(), c.page);
        EXPECT_EQ(nav.previousPage(), page::main);
        EXPECT_EQ(visiblePanels(f.view), 1);
        EXPECT_TRUE(f.view.visible(pagePanel(c.page)));
        EXPECT_EQ(f.view.timerEnabled(TimerId::Timer1), c.timer1);
        EXPECT_EQ(f.view.timerEnabled(TimerId::Timer2), c.timer2);
        EXPECT_EQ(f.link.flags().linkBusy.load(), 0);
        // The page change left nothing held: the next click works.
        nav.Button_scheduleClick();
        EXPECT_EQ(nav.currentPage(), page::schedule);
    }
}

// A double click on the details button with a layout-0 drive: the second
// click arrives while the first identification adapts the pages. It used to
// spin for ever on the link its own caller held.
TEST(Freeze, DoubleClickOnDetailsDuringAnIdentification) {
    FormFixture f;
    sim::SimOptions drive;
    drive.profile = 0;
    drive.idWord = 0x2183;  // model 2 with brake (MOD-E), interface 1, hardware 3
    f.startDrive(drive);
    f.form.FormCreate(1033);
    ASSERT_TRUE(f.connectOnly());
    Navigation& nav = f.form.navigation();
    nav.goToPage(page::main);
    bool clicked = false;
    f.view.onProcessEvents = [&] {
        if (!std::exchange(clicked, true)) nav.Button_detailsClick();
    };
    {
        const Deadline deadline(10s, "double click on details");
        nav.Button_detailsClick();
    }
    f.view.onProcessEvents = nullptr;
    ASSERT_TRUE(clicked);
    EXPECT_EQ(nav.currentPage(), page::details);
    EXPECT_EQ(visiblePanels(f.view), 1);
    EXPECT_EQ(f.form.identity().modelIndex, 2);
    EXPECT_EQ(f.form.identity().interfaceCode, 1);
    EXPECT_EQ(f.view.text(C::Text_infoShort), "Model       : MOD-E");
    EXPECT_EQ(f.link.flags().linkBusy.load(), 0);
    int32_t word = 0;
    EXPECT_EQ(f.drive.read(drive::Reg::deviceIdWord, word), 0);
    EXPECT_EQ(word, 0x2183);
}

// A handler that reads the drive, delivered while identification adapts the
// pages: the link is free by then, so the read goes through at once.
TEST(Freeze, AReadFromInsideTheProfileStepGoesThrough) {
    FormFixture f;
    sim::SimOptions drive;
    drive.swVersion = 0x0203;
    f.startDrive(drive);
    f.form.FormCreate(1033);
    ASSERT_TRUE(f.connectOnly());
    std::vector<int32_t> results;
    int32_t version = 0;
    f.view.onProcessEvents = [&] {
        results.push_back(f.drive.read(drive::Reg::swVersion, version));
    };
    int32_t identified = -100;
    {
        const Deadline deadline(10s, "a read from inside the profile step");
        identified = f.form.identification().identifyDrive();
    }
    f.view.onProcessEvents = nullptr;
    EXPECT_EQ(identified, 0);
    ASSERT_FALSE(results.empty());
    for (int32_t r : results) EXPECT_EQ(r, 0);
    EXPECT_EQ(version, 0x0203);
}

TEST(EventProcessing, RefusedWhileThisThreadHoldsTheLinkAndAfterClosing) {
    ui::MemoryView view;
    serial::PosixPortDriver driver;
    serial::SerialLink serialLink(driver);
    drive::DriveLink link(serialLink);
    MainForm form(view, link, {}, [] { return std::vector<std::string>{}; });
    int refused = 0;
    form.onEventsRefused([&] { ++refused; });
    form.FormCreate(1033);
    const int before = view.processEventsCalls;
    {
        const serial::LinkGuard held = link.acquire();
        ASSERT_TRUE(held);
        form.languages().refreshSelectorCaptions();  // wants to process events
    }
    EXPECT_EQ(view.processEventsCalls, before);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(form.refusedEventProcessing(), 1);
    form.languages().refreshSelectorCaptions();
    EXPECT_EQ(view.processEventsCalls, before + 1);

    // A wait for the link on this thread processes events through the same
    // place: with the link held by another thread, it does.
    std::atomic<bool> taken{false};
    std::atomic<bool> release{false};
    std::thread other([&] {
        const serial::LinkGuard held = link.acquire();
        taken = true;
        while (!release) std::this_thread::sleep_for(1ms);
    });
    while (!taken) std::this_thread::sleep_for(1ms);
    view.onProcessEvents = [&] { release = true; };
    {
        const serial::LinkGuard mine = link.acquire();
        EXPECT_TRUE(mine);
    }
    other.join();
    view.onProcessEvents = nullptr;
    EXPECT_GT(view.processEventsCalls, before + 1);

    form.FormDestroy();
    const int afterClose = view.processEventsCalls;
    form.languages().refreshSelectorCaptions();
    EXPECT_EQ(view.processEventsCalls, afterClose);
    EXPECT_FALSE(link.acquire());  // nobody takes the link any more
}

TEST(Reconnect, FiveFailuresSlowThePollingOnce) {
    DeadLineDriver dead;
    FormFixture f({"ttyDead"}, &dead);
    f.form.FormCreate(1033);
    f.view.setTimerEnabled(TimerId::Timer1, true);
    ASSERT_EQ(f.form.connection().connect(), ConnectResult::opened);
    for (int failure = 1; failure <= 7; ++failure) {
        EXPECT_EQ(f.form.identification().reconnectDrive(), 1);
        EXPECT_TRUE(f.form.poll().commLost);
        EXPECT_EQ(f.form.poll().reconnectFailures, std::min(failure, 6)) << failure;
        EXPECT_EQ(f.view.timerInterval(TimerId::Timer1), failure <= 5 ? 50 : 750) << failure;
    }
    EXPECT_EQ(f.view.text(C::Edit_position), " - - - ");
    EXPECT_EQ(f.form.identity().gearRatio, -1);
    EXPECT_NE(f.view.text(C::Text_info).find("Gear ratio  : -1"), std::string::npos);
}

// Failures counted, then the drive answers again: the count returns to 0 and
// the polling to 50 ms, after a few failures as after many.
TEST(Reconnect, SuccessForgetsEarlierFailures) {
    for (int failures : {2, 6}) {
        SCOPED_TRACE(std::to_string(failures) + " failures");
        FormFixture f;
        sim::SimOptions drive;
        drive.faults = sim::faultBit(sim::Fault::BadCrcBoth);  // every reply spoilt, at once
        f.startDrive(drive);
        f.form.FormCreate(1033);
        ASSERT_TRUE(f.connectOnly());
        for (int i = 0; i < failures; ++i) ASSERT_EQ(f.form.identification().reconnectDrive(), 1);
        ASSERT_EQ(f.form.poll().reconnectFailures, std::min(failures, 6));
        ASSERT_EQ(f.view.timerInterval(TimerId::Timer1), failures > 5 ? 750 : 50);
        f.view.setVisible(C::Label_connectionError, true);

        f.sim->setFaults(0);
        EXPECT_EQ(f.form.identification().reconnectDrive(), 0);
        EXPECT_FALSE(f.form.poll().commLost);
        EXPECT_EQ(f.form.poll().reconnectFailures, 0);
        EXPECT_EQ(f.view.timerInterval(TimerId::Timer1), 50);
        EXPECT_FALSE(f.view.visible(C::Label_connectionError));
        EXPECT_EQ(f.form.identity().modelLine, "Model       : MOD-B");

        // The next failures count from 1 again.
        f.sim->setFaults(sim::faultBit(sim::Fault::BadCrcBoth));
        EXPECT_EQ(f.form.identification().reconnectDrive(), 1);
        EXPECT_EQ(f.form.poll().reconnectFailures, 1);
    }
}

TEST(Connection, APressDuringTheSearchStartsNoSecondSearch) {
    DeadLineDriver dead;
    FormFixture f({"ttyDead"}, &dead);
    f.form.FormCreate(1033);
    int pressesDuringSearch = 0;
    f.view.onProcessEvents = [&] {
        EXPECT_FALSE(f.view.enabled(C::Button_enterCOM));
        ++pressesDuringSearch;
        f.form.connectionSearch().Button_enterCOMClick();
    };
    f.form.connectionSearch().Button_enterCOMClick();
    f.view.onProcessEvents = nullptr;
    EXPECT_GT(pressesDuringSearch, 0);
    EXPECT_EQ(dead.frames, 12);  // six attempts, two probes each
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "9600");
    EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), "EVEN");
    EXPECT_TRUE(f.view.enabled(C::Button_enterCOM));
    EXPECT_TRUE(f.form.connection().connectFailed());
    // A failed search leaves the connection page without a model line.
    EXPECT_FALSE(f.view.visible(C::Text_infoShort));
}

TEST(Timers, AlarmBannerBlinks) {
    FormFixture f;
    f.form.FormCreate(1033);
    const bool before = f.view.visible(C::Label_mainAlarm);
    f.form.statusDisplay().Timer3Timer();
    EXPECT_NE(f.view.visible(C::Label_mainAlarm), before);
    f.form.statusDisplay().Timer3Timer();
    EXPECT_EQ(f.view.visible(C::Label_mainAlarm), before);
}

// Every control event the window wires reaches the handler of its part.
TEST(Bindings, EachControlEventHasOneHandler) {
    FormFixture f;
    f.form.FormCreate(1033);
    std::set<std::pair<C, UiEvent>> seen;
    for (const ControlBinding& b : f.form.bindings().controls()) {
        EXPECT_TRUE(seen.insert({b.control, b.event}).second)
            << ui::controlInfo(b.control).name << " bound twice";
        EXPECT_TRUE(b.handler);
    }
    // A few by their effect.
    auto run = [&](C control, UiEvent event) {
        for (const ControlBinding& b : f.form.bindings().controls())
            if (b.control == control && b.event == event) return b.handler(), true;
        return false;
    };
    ASSERT_TRUE(run(C::Image_flagIT, UiEvent::Click));
    EXPECT_EQ(f.form.italianLanguage(), 1);
    f.form.navigation().goToPage(page::main);
    ASSERT_TRUE(run(C::Button_setup, UiEvent::Click));
    EXPECT_EQ(f.form.navigation().currentPage(), page::setup);
    ASSERT_TRUE(run(C::Button_advanced_2, UiEvent::Click));
    EXPECT_EQ(f.form.navigation().currentPage(), page::advancedSetup);
    ASSERT_TRUE(run(C::Image_logo, UiEvent::MouseEnter));
    EXPECT_DOUBLE_EQ(f.view.scale(C::Image_logo), 1.1);
    EXPECT_FALSE(run(C::Button_reset1, UiEvent::MouseLeave));  // its caption waits for the timer
}

}  // namespace
}  // namespace selvane::form
