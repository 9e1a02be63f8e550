#include <gtest/gtest.h>

#include "form_fixture.h"

namespace selvane::ui {
namespace {

using testing::FormFixture;
using C = Control;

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

TEST(StartUp, ConnectionPageWithTimersOffAndInputRules) {
    FormFixture f({"ttyS0"});
    f.form.FormCreate(1033);
    EXPECT_EQ(f.form.pages.currentPage, page::connection);
    EXPECT_EQ(f.form.pages.previousPage, page::connection);
    EXPECT_EQ(f.view.clientWidth(), 800);
    EXPECT_EQ(f.view.clientHeight(), 480);
    EXPECT_TRUE(f.view.visible(C::Panel_setCOM));
    for (int p = page::main; p <= page::extendedSetup; ++p)
        EXPECT_FALSE(f.view.visible(pagePanel(p)));
    for (C b : {C::Button_home, C::Button_back, C::Button_setup, C::Button_schedule, C::Button_Fw})
        EXPECT_FALSE(f.view.visible(b)) << controlInfo(b).name;
    for (TimerId t : {TimerId::Timer1, TimerId::Timer2, TimerId::Timer3, TimerId::Timer_Hint})
        EXPECT_FALSE(f.view.timerEnabled(t));
    EXPECT_EQ(f.view.timerInterval(TimerId::Timer1), 50);
    EXPECT_TRUE(f.view.visible(C::Button_extended));
    EXPECT_EQ(f.form.identity.modelIndex, -1);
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
        EXPECT_EQ(f.view.typeText(t.field, t.typed), t.after) << controlInfo(t.field).name;
    }
    for (C ro : {C::Edit_position, C::Edit_current, C::Edit_speed, C::Edit_TempMot, C::Edit_TempElt,
                 C::Edit_gearRatio})
        EXPECT_TRUE(f.view.readOnly(ro)) << controlInfo(ro).name;
    EXPECT_FALSE(f.view.readOnly(C::Edit_target));
    EXPECT_EQ(f.view.geometry(C::Label5).width, 170);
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
        EXPECT_EQ(f.form.italianLanguage, c.italian ? 1 : 0) << c.locale;
        EXPECT_EQ(f.view.text(C::Label_status), c.italian ? "STATO" : "STATUS") << c.locale;
        EXPECT_EQ(f.view.text(C::Label_position),
                  c.italian ? "Posizione attuale" : "Current position");
        EXPECT_EQ(f.view.items(C::ComboEdit_countDir),
                  c.italian ? (std::vector<std::string>{"Oraria", "Antioraria"})
                            : (std::vector<std::string>{"CW", "CCW"}));
    }
    FormFixture f;
    f.form.FormCreate(1033);
    f.form.Image_flagITClick();
    EXPECT_EQ(f.view.text(C::Label_limit1), "Finecorsa SW+");
    EXPECT_EQ(f.view.text(C::Text_info).rfind("Modello     : ", 0), 0u);
    f.form.Image_flagENClick();
    EXPECT_EQ(f.view.text(C::Label_limit1), "SW Limit switch +");
    EXPECT_EQ(f.view.text(C::Text_info).rfind("Model       : ", 0), 0u);
}

TEST(Navigation, PagesButtonsAndTimers) {
    FormFixture f;
    f.form.FormCreate(1033);
    MainForm& m = f.form;
    // The pages a connected tool shows (the port state plays no part here).
    m.pages.currentPage = m.showPage(page::main);
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer1));
    for (C b : {C::Button_home, C::Button_back, C::Button_setup, C::Button_schedule, C::Button_Fw})
        EXPECT_TRUE(f.view.visible(b));

    m.Button_setupClick();
    EXPECT_EQ(m.pages.currentPage, page::setup);
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer2));
    EXPECT_FALSE(f.view.timerEnabled(TimerId::Timer1));
    const int eventsBefore = f.view.processEventsCalls;
    m.Button_setupClick();  // already there: nothing happens
    m.Button_normalClick();
    EXPECT_EQ(f.view.processEventsCalls, eventsBefore);

    m.Button_advancedClick();
    EXPECT_EQ(m.pages.currentPage, page::advancedSetup);
    m.Button_backClick();
    EXPECT_EQ(m.pages.currentPage, page::setup);
    m.Button_backClick();
    EXPECT_EQ(m.pages.currentPage, page::advancedSetup);

    // Details from a parameter page: both timers run.
    m.Button_detailsClick();
    EXPECT_TRUE(f.view.visible(C::Panel_details));
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer1));
    EXPECT_TRUE(f.view.timerEnabled(TimerId::Timer2));

    m.Button_FwClick();
    EXPECT_TRUE(f.view.visible(C::Panel_Fw));
    EXPECT_FALSE(f.view.visible(C::Button_setup));
    EXPECT_FALSE(f.view.visible(C::Button_schedule));
    EXPECT_TRUE(f.view.visible(C::Button_home));
    EXPECT_TRUE(f.view.visible(C::Button_back));
    EXPECT_FALSE(f.view.timerEnabled(TimerId::Timer1));

    m.Button_homeClick();
    EXPECT_EQ(m.pages.currentPage, page::main);
    m.Button_homeClick();
    EXPECT_EQ(m.pages.currentPage, page::main);
    for (C b : {C::Button_normal, C::Button_normal_2, C::Button_advanced, C::Button_advanced_2,
                C::Button_extended})
        EXPECT_TRUE(f.view.enabled(b));

    // Exactly one page panel is visible after every change.
    for (int p = page::connection; p <= page::extendedSetup; ++p) {
        m.pages.currentPage = m.showPage(p);
        int shown = 0;
        for (int q = page::connection; q <= page::extendedSetup; ++q)
            shown += f.view.visible(pagePanel(q)) ? 1 : 0;
        EXPECT_EQ(shown, 1) << "page " << p;
        EXPECT_TRUE(f.view.visible(pagePanel(p)));
    }
}

TEST(Navigation, BackOnTheMainPageClosesThePort) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    FormFixture f({pty.slavePath()});
    f.form.FormCreate(1033);
    ASSERT_EQ(f.form.connect(), 0);
    f.form.pages.currentPage = f.form.showPage(page::main);
    f.form.Button_backClick();
    EXPECT_EQ(f.form.pages.currentPage, page::connection);
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_FALSE(f.view.timerEnabled(TimerId::Timer1));
    for (C b : {C::Button_home, C::Button_back, C::Button_setup, C::Button_schedule, C::Button_Fw})
        EXPECT_FALSE(f.view.visible(b));

    // HOME on the connection page opens the port without identifying.
    f.form.Button_homeClick();
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_EQ(f.form.pages.currentPage, page::connection);
    EXPECT_TRUE(pty.receive(1, 30).empty());

    // While a schedule runs, the connection page is not shown and the port stays.
    f.form.scheduleRunning = true;
    f.form.pages.currentPage = f.form.showPage(page::connection);
    EXPECT_EQ(f.form.pages.currentPage, page::connection);
    EXPECT_TRUE(f.view.visible(C::Panel_main));
    EXPECT_FALSE(f.view.visible(C::Panel_setCOM));
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
}

TEST(Reconnect, FiveFailuresSlowThePollingOnce) {
    DeadLineDriver dead;
    FormFixture f({"ttyDead"}, &dead);
    f.form.FormCreate(1033);
    f.view.setTimerEnabled(TimerId::Timer1, true);
    ASSERT_EQ(f.form.connect(), 0);
    f.form.identity.gearRatio = 48;
    for (int failure = 1; failure <= 7; ++failure) {
        EXPECT_EQ(f.form.reconnectDrive(), 1);
        EXPECT_TRUE(f.form.poll.commLost);
        EXPECT_EQ(f.form.poll.reconnectFailures, std::min(failure, 6)) << failure;
        EXPECT_EQ(f.view.timerInterval(TimerId::Timer1), failure <= 5 ? 50 : 750) << failure;
    }
    EXPECT_EQ(f.view.text(C::Edit_position), " - - - ");
    EXPECT_EQ(f.form.identity.gearRatio, -1);
    EXPECT_EQ(f.view.text(C::Text_info).find("Gear ratio  : -1") != std::string::npos, true);
}

TEST(Reconnect, SuccessAfterFailuresRestoresTheInterval) {
    FormFixture f;
    f.startDrive(sim::SimOptions{});
    f.form.FormCreate(1033);
    ASSERT_EQ(f.form.connect(), 0);
    ASSERT_EQ(f.form.validateNodeId(), 0);
    f.form.poll.reconnectFailures = 6;
    f.form.poll.commLost = true;
    f.view.setTimerInterval(TimerId::Timer1, 750);
    f.view.setVisible(C::Label_connectionError, true);
    EXPECT_EQ(f.form.reconnectDrive(), 0);
    EXPECT_FALSE(f.form.poll.commLost);
    EXPECT_EQ(f.form.poll.reconnectFailures, 0);
    EXPECT_EQ(f.view.timerInterval(TimerId::Timer1), 50);
    EXPECT_FALSE(f.view.visible(C::Label_connectionError));
    EXPECT_EQ(f.view.text(C::Text_infoShort), "Model       : MOD-B");
}

TEST(Connection, APressDuringTheSearchStartsNoSecondSearch) {
    DeadLineDriver dead;
    FormFixture f({"ttyDead"}, &dead);
    f.form.FormCreate(1033);
    int pressesDuringSearch = 0;
    f.view.onProcessEvents = [&] {
        EXPECT_FALSE(f.view.enabled(C::Button_enterCOM));
        ++pressesDuringSearch;
        f.form.Button_enterCOMClick();
    };
    f.form.Button_enterCOMClick();
    f.view.onProcessEvents = nullptr;
    EXPECT_GT(pressesDuringSearch, 0);
    EXPECT_EQ(dead.frames, 12);  // six attempts, two probes each
    EXPECT_EQ(f.view.text(C::ComboEdit_baudRate), "9600");
    EXPECT_EQ(f.view.text(C::ComboEdit_parityBit), "EVEN");
    EXPECT_TRUE(f.view.enabled(C::Button_enterCOM));
    EXPECT_EQ(f.form.connection.connectFailed, 1);
}

TEST(Timers, AlarmBannerBlinks) {
    FormFixture f;
    f.form.FormCreate(1033);
    const bool before = f.view.visible(C::Label_mainAlarm);
    f.form.Timer3Timer();
    EXPECT_NE(f.view.visible(C::Label_mainAlarm), before);
    f.form.Timer3Timer();
    EXPECT_EQ(f.view.visible(C::Label_mainAlarm), before);
}

}  // namespace
}  // namespace selvane::ui
