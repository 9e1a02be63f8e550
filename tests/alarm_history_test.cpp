// The alarm history of the details page: alarms that rose and cleared, in
// the order seen, listed latest first, saved as CSV with ',' between fields,
// '.' before the milliseconds and ISO 8601 times with their UTC offset; and
// against the simulated drive, an alarm raised and then cleared by the alarm
// reset, followed by the window's polling and saved through SAVE CSV.
#include "form/alarm_history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "form_fixture.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using C = ui::Control;

// 2024-05-01T12:03:27.250Z, as an independent calendar gives it.
constexpr int64_t mayFirst = 1714565007250;
constexpr int32_t cest = 120;  // UTC+02:00

WallTime at(int64_t unixMs, int32_t offset = cest) { return {unixMs, offset}; }

TEST(AlarmHistory, AlarmsRiseAndClearInTheOrderSeen) {
    AlarmHistory h;
    EXPECT_FALSE(h.seen(0, at(mayFirst)));
    EXPECT_TRUE(h.seen(0x0008, at(mayFirst + 1000)));   // following error rises
    EXPECT_FALSE(h.seen(0x0008, at(mayFirst + 1050)));  // still standing: nothing new
    EXPECT_TRUE(h.seen(0x0048, at(mayFirst + 2000)));   // emergency rises too
    EXPECT_TRUE(h.seen(0x0040, at(mayFirst + 14250)));  // following error clears
    EXPECT_TRUE(h.seen(0x0000, at(mayFirst + 20000)));  // emergency clears
    EXPECT_TRUE(h.seen(0x0008, at(mayFirst + 30000)));  // following error again: a new entry
    const std::vector<AlarmEvent> expected = {
        {3, at(mayFirst + 1000), at(mayFirst + 14250)},
        {6, at(mayFirst + 2000), at(mayFirst + 20000)},
        {3, at(mayFirst + 30000), std::nullopt},
    };
    EXPECT_EQ(h.events(), expected);

    EXPECT_EQ(alarmHistoryLines(h, i18n::Language::English),
              (std::vector<std::string>{"Following error", "  14:03:57 - still active", "Emergency",
                                        "  14:03:29 - 14:03:47", "Following error",
                                        "  14:03:28 - 14:03:41"}));
    EXPECT_EQ(alarmHistoryLines(h, i18n::Language::Italian),
              (std::vector<std::string>{"Errore di inseguimento", "  14:03:57 - ancora attivo",
                                        "Emergenza", "  14:03:29 - 14:03:47",
                                        "Errore di inseguimento", "  14:03:28 - 14:03:41"}));

    EXPECT_EQ(alarmHistoryCsv(h, i18n::Language::English),
              "bit,alarm,rose,cleared,duration_s\n"
              "3,Following error,2024-05-01T14:03:28.250+02:00,2024-05-01T14:03:41.500+02:00,"
              "13.250\n"
              "6,Emergency,2024-05-01T14:03:29.250+02:00,2024-05-01T14:03:47.250+02:00,18.000\n"
              "3,Following error,2024-05-01T14:03:57.250+02:00,,\n");
}

TEST(AlarmHistory, IsoTimesCarryTheirOffsetAcrossDaysAndLeapDays) {
    struct Case {
        WallTime time;
        const char* iso;
    };
    const Case cases[] = {
        // 2024-02-29T23:30:00Z: the next day in Rome, a leap day behind it.
        {{1709249400000, 60}, "2024-03-01T00:30:00.000+01:00"},
        {{1709249400000, -210}, "2024-02-29T20:00:00.000-03:30"},
        {{0, 0}, "1970-01-01T00:00:00.000+00:00"},
        {{999, 0}, "1970-01-01T00:00:00.999+00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(isoTime(c.time), c.iso);
    EXPECT_EQ(timeOfDayText({1709249400000, 60}), "00:30:00");
}

TEST(AlarmHistory, ANameWithACommaIsQuoted) {
    // Bits 12 and 13 have no label: named by their number, no comma. The
    // Italian names have none either; a quoted field would still read.
    AlarmHistory h;
    h.seen(0x1000, at(mayFirst));
    EXPECT_EQ(alarmHistoryCsv(h, i18n::Language::Italian),
              "bit,allarme,attivato,cessato,durata_s\n"
              "12,bit 12,2024-05-01T14:03:27.250+02:00,,\n");
}

// The window against the simulated drive: the details page's polling sees
// the alarm rise, the alarm reset clears it, SAVE CSV writes both times.
TEST(AlarmHistoryWindow, ARaisedAndClearedAlarmIsListedAndSaved) {
    testing::TempFolder dir;
    form::FormSettings settings;
    int64_t clock = mayFirst;
    settings.wallClock = [&clock] { return WallTime{clock, cest}; };
    testing::FormFixture f({}, nullptr, settings);
    sim::SimulatedDrive& drive = f.startDrive({});
    f.form.FormCreate(1033);
    f.form.connectionSearch().Button_enterCOMClick();
    ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    f.form.navigation().Button_detailsClick();
    EXPECT_EQ(f.view.text(C::Text_alarmHistory), "No alarm since connecting.");
    EXPECT_FALSE(f.view.enabled(C::Button_saveAlarms));
    // The button over the third column shows the history in the drive
    // information's place.
    EXPECT_TRUE(f.view.visible(C::Text_info));
    EXPECT_FALSE(f.view.visible(C::Text_alarmHistory));
    f.form.alarmHistory().Button_alarmHistoryClick();
    EXPECT_FALSE(f.view.visible(C::Text_info));
    EXPECT_TRUE(f.view.visible(C::Text_alarmHistory));
    EXPECT_EQ(f.view.text(C::Button_alarmHistory), "<   DRIVE INFORMATION");

    const auto tickUntil = [&](const std::function<bool()>& done) {
        return testing::eventually(
            [&] {
                f.form.polling().Timer1Timer();
                return done();
            },
            5000ms);
    };
    clock += 1000;              // 14:03:28.250
    drive.raiseAlarms(0x0008);  // following error
    ASSERT_TRUE(tickUntil([&] { return !f.form.alarmHistory().history().events().empty(); }));
    EXPECT_EQ(f.view.text(C::Text_alarmHistory), "Following error\n  14:03:28 - still active");
    EXPECT_TRUE(f.view.enabled(C::Button_saveAlarms));

    clock += 2500;  // 14:03:30.750
    f.form.motionButtons().Button_resetClick();
    ASSERT_EQ(f.form.alarmHistory().history().events().size(), 1u);
    EXPECT_TRUE(f.form.alarmHistory().history().events()[0].cleared);
    EXPECT_EQ(f.view.text(C::Text_alarmHistory), "Following error\n  14:03:28 - 14:03:30");
    EXPECT_TRUE(f.view.errors.empty()) << f.view.errors.front();

    const std::string file = dir / "alarms";
    f.view.saveFileAnswers.push_back(file);
    f.form.alarmHistory().Button_saveAlarmsClick();
    ASSERT_EQ(f.view.saveFileDialogs.size(), 1u);
    EXPECT_EQ(f.view.saveFileDialogs[0].defaultExtension, "csv");
    EXPECT_EQ(testing::readBytes(file + ".csv"),
              "bit,alarm,rose,cleared,duration_s\n"
              "3,Following error,2024-05-01T14:03:28.250+02:00,2024-05-01T14:03:30.750+02:00,"
              "2.500\n");

    // BACK to the connection page ends that drive's history.
    f.form.navigation().Button_backClick();
    f.form.navigation().Button_backClick();
    ASSERT_EQ(f.form.navigation().currentPage(), page::connection);
    EXPECT_TRUE(f.form.alarmHistory().history().events().empty());
}

}  // namespace
}  // namespace selvane::form
