// The schedule page through the window logic: LOAD and SAVE with the file
// choosers (malformed files, a failed save, files of five and six steps and
// where their buttons go), START refused without a drive, and runs against
// the simulated drive's moving axis: two steps reached, a loop ended by
// EMERGENCY, the window closed during a run. Register addresses of layout 1
// as the drive documents them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "deadline.h"
#include "eventually.h"
#include "form_fixture.h"
#include "pty_pair.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using C = ui::Control;
using sim::LoggedRequest;
using testing::FormFixture;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

constexpr uint32_t green = 0xFF008000;

// Layout 1.
constexpr uint16_t kAcceleration = 7;
constexpr uint16_t kDeceleration = 8;
constexpr uint16_t kWorkSpeed = 14;
constexpr uint16_t kControlWord = 42;
constexpr uint16_t kTarget = 43;  // 43..44
constexpr uint16_t kStatusWord = 1;
constexpr uint16_t kPosition = 2;  // 2..3
constexpr uint16_t kRunning = 1U << 6;
constexpr uint16_t kStopBit = 1U << 2;  // stops the axis while 0

struct StepFields {
    C target;
    C time;
};
constexpr StepFields kSteps[] = {
    {C::Edit_schedTarg1, C::Edit_schedTemp1}, {C::Edit_schedTarg2, C::Edit_schedTemp2},
    {C::Edit_schedTarg3, C::Edit_schedTemp3}, {C::Edit_schedTarg4, C::Edit_schedTemp4},
    {C::Edit_schedTarg5, C::Edit_schedTemp5}, {C::Edit_schedTarg6, C::Edit_schedTemp6},
};

std::string scheduleFile(bool loop, const std::vector<std::pair<int, int>>& steps) {
    std::string bytes = std::string("Loop: ") + (loop ? "YES" : "NO") +
                        "\nSchedule count: " + std::to_string(steps.size()) + "\n";
    for (std::size_t k = 0; k < steps.size(); ++k)
        bytes += "Target" + std::to_string(k + 1) + ": " + std::to_string(steps[k].first) +
                 "\nTimer" + std::to_string(k + 1) + ": " + std::to_string(steps[k].second) + "\n";
    return bytes + "END\n";
}

// Puts a page far from the cleared state: three steps, loop on.
void makeBusy(FormFixture& f) {
    SchedulePage& page = f.form.schedulePage();
    page.Button_addScheduleClick();
    page.Button_addScheduleClick();
    for (std::size_t k = 0; k < 3; ++k) {
        f.view.setText(kSteps[k].target, std::to_string(100 * (k + 1)));
        f.view.setText(kSteps[k].time, "1");
    }
    f.view.setChecked(C::Switch_schedLoop, true);
    page.Switch_schedLoopSwitch();
}

// The page as makeBusy left it.
void expectBusy(const FormFixture& f) {
    EXPECT_EQ(f.form.scheduleStepCount(), 3);
    EXPECT_TRUE(f.view.checked(C::Switch_schedLoop));
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(f.view.text(kSteps[k].target), k < 3 ? std::to_string(100 * (k + 1)) : "0")
            << "step " << k + 1;
        EXPECT_EQ(f.view.text(kSteps[k].time), k < 3 ? "1" : "0") << "step " << k + 1;
        EXPECT_EQ(f.view.visible(kSteps[k].target), k < 3) << "step " << k + 1;
    }
    EXPECT_TRUE(f.view.visible(C::Button_addSchedule));
    EXPECT_TRUE(f.view.visible(C::Button_removeSchedule));
}

TEST(SchedulePage, MalformedFileSaysWhereAndWhyAndLeavesThePageAsItWas) {
    struct Case {
        const char* what;
        std::string bytes;
        bool italian;
        const char* says;
    };
    const std::string step1 = "Target1: 5\nTimer1: 1\n";
    const Case cases[] = {
        {"CR LF line ends", "Loop: NO\r\nSchedule count: 1\r\nTarget1: 5\r\nTimer1: 1\r\nEND\r\n",
         false, "line 1: expected YES or NO; the file was saved with Windows line ends (CR LF)"},
        {"CR LF line ends, in Italian",
         "Loop: NO\r\nSchedule count: 1\r\nTarget1: 5\r\nTimer1: 1\r\nEND\r\n", true,
         "salvato con fine riga Windows (CR LF)"},
        {"count 7", "Loop: NO\nSchedule count: 7\n" + step1 + "END\n", false,
         "line 2: expected a step count from 1 to 6"},
        {"value of 20 bytes, in Italian",
         "Loop: NO\nSchedule count: 1\nTarget1: 12345678901234567890\nTimer1: 1\nEND\n", true,
         "riga 3: atteso un valore di al massimo 19 caratteri"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.form.FormCreate(c.italian ? 1040 : 1033);
        makeBusy(f);
        const std::string file = dir / "bad.dat";
        writeBytes(file, c.bytes);
        f.view.openFileAnswers.push_back(file);
        f.form.schedulePage().Button_openSchedClick();
        ASSERT_EQ(f.view.errors.size(), 1u);
        EXPECT_NE(f.view.errors[0].find(file), std::string::npos) << f.view.errors[0];
        EXPECT_NE(f.view.errors[0].find(c.says), std::string::npos) << f.view.errors[0];
        expectBusy(f);
    }
}

TEST(SchedulePage, FailedSaveIsReportedAndKeepsTheOldFile) {
    TempFolder dir;
    const std::string file = dir / "press.dat";
    const std::string old = scheduleFile(false, {{7, 7}});
    writeBytes(file, old);
    FormFixture f;
    f.form.FormCreate(1033);
    makeBusy(f);
    f.view.saveFileAnswers.push_back(file);
    {
        testing::FileSizeLimit limit(20);
        f.form.schedulePage().Button_saveSchedClick();
    }
    ASSERT_EQ(f.view.errors.size(), 1u);
    EXPECT_NE(f.view.errors[0].find("could not be saved to " + file), std::string::npos)
        << f.view.errors[0];
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"press.dat"});
    EXPECT_EQ(f.form.schedulePage().lastScheduleFile().path(), file);
}

// Five steps put the buttons in step 6's slot: column col2 = 566, the
// add/remove row at E(2) - 8 = 184, Start/Stop at E(3) - 8 = 254, the second
// of each pair one row pitch (70) right. Six steps fill the grid: the remove
// button and Start/Stop stand under the second column on the row of the loop
// switch, col1 = 299, at E(4) - 6 = 326, 50 apart. 800 x 480.
TEST(SchedulePage, FiveAndSixStepFilesPlaceTheButtonsAndSaveBackTheSameBytes) {
    struct Case {
        int count;
        ui::Rect remove;
        ui::Rect start;
        ui::Rect stop;
    };
    const Case cases[] = {
        {5, {566, 184, 40, 40}, {566, 254, 40, 40}, {636, 254, 40, 40}},
        {6, {299, 326, 40, 40}, {349, 326, 40, 40}, {399, 326, 40, 40}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " steps");
        std::vector<std::pair<int, int>> steps;
        for (int k = 1; k <= c.count; ++k) steps.emplace_back(-1000 * k, k);
        const std::string bytes = scheduleFile(true, steps);
        const std::string file = dir / ("steps" + std::to_string(c.count) + ".dat");
        writeBytes(file, bytes);

        FormFixture f;
        f.form.FormCreate(1033);
        f.view.openFileAnswers.push_back(file);
        f.form.schedulePage().Button_openSchedClick();
        EXPECT_TRUE(f.view.errors.empty());
        ASSERT_EQ(f.view.openFileDialogs.size(), 1u);
        EXPECT_EQ(f.view.openFileDialogs[0].filter, "Data files: (*.dat)|*.dat|All files|*.*");
        EXPECT_EQ(f.view.openFileDialogs[0].defaultExtension, "dat");
        // The page says what LOAD did.
        EXPECT_EQ(f.view.text(C::Label_schedInfo), "Loaded from " + file);
        EXPECT_TRUE(f.view.visible(C::Label_schedInfo));

        EXPECT_EQ(f.form.scheduleStepCount(), c.count);
        EXPECT_TRUE(f.view.checked(C::Switch_schedLoop));
        for (int k = 0; k < 6; ++k) {
            const auto at = static_cast<std::size_t>(k);
            EXPECT_EQ(f.view.visible(kSteps[at].target), k < c.count) << "step " << k + 1;
            EXPECT_EQ(f.view.visible(kSteps[at].time), k < c.count) << "step " << k + 1;
        }
        EXPECT_EQ(f.view.text(kSteps[static_cast<std::size_t>(c.count - 1)].target),
                  std::to_string(-1000 * c.count));
        EXPECT_FALSE(f.view.visible(C::Button_addSchedule));
        EXPECT_TRUE(f.view.visible(C::Button_removeSchedule));
        EXPECT_EQ(f.view.geometry(C::Button_removeSchedule), c.remove);
        EXPECT_EQ(f.view.geometry(C::Button_schedStart), c.start);
        EXPECT_EQ(f.view.geometry(C::Button_schedStop), c.stop);

        // SAVE writes back the file that was loaded; the save dialog starts
        // where the first save of the program starts.
        f.view.saveFileAnswers.push_back(dir / "copy");
        f.form.schedulePage().Button_saveSchedClick();
        EXPECT_TRUE(f.view.errors.empty());
        EXPECT_EQ(readBytes(dir / "copy.dat"), bytes);
        ASSERT_EQ(f.view.saveFileDialogs.size(), 1u);
        EXPECT_EQ(f.view.saveFileDialogs[0].filter, "Data files: *.dat|*.dat|All files|*.*");
        EXPECT_EQ(f.view.saveFileDialogs[0].defaultExtension, "dat");
        // And what SAVE did, naming the file with its extension.
        EXPECT_EQ(f.view.text(C::Label_schedInfo), "Saved to " + (dir / "copy.dat"));
        EXPECT_TRUE(f.view.visible(C::Label_schedInfo));

        // Removing a step from six brings the add button back in step 6's slot.
        f.form.schedulePage().Button_removeScheduleClick();
        EXPECT_EQ(f.form.scheduleStepCount(), c.count - 1);
        EXPECT_FALSE(f.view.visible(kSteps[static_cast<std::size_t>(c.count - 1)].target));
        EXPECT_EQ(f.view.visible(C::Button_addSchedule), c.count - 1 < 5);
    }
}

TEST(SchedulePage, StartNeedsAnOpenPortAndAnIdentifiedDrive) {
    struct Case {
        const char* what;
        bool openPort;
        const char* says;
    };
    const Case cases[] = {
        {"no port", false, "No port is open"},
        {"a port, no identification", true, "No drive is identified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::PtyPair pty;
        ASSERT_TRUE(pty.ok());
        FormFixture f({pty.slavePath()});
        f.form.FormCreate(1033);
        if (c.openPort) {
            ASSERT_TRUE(f.connectOnly());
        }
        f.form.navigation().Button_scheduleClick();
        f.form.schedulePage().Button_schedStartClick();
        ASSERT_EQ(f.view.errors.size(), 1u);
        EXPECT_NE(f.view.errors[0].find(c.says), std::string::npos) << f.view.errors[0];
        EXPECT_FALSE(f.form.scheduleRunning());
        EXPECT_FALSE(f.form.schedulePage().threadRunning());
        EXPECT_TRUE(f.view.enabled(C::Button_schedStart));
        EXPECT_FALSE(f.view.readOnly(C::Edit_schedTarg1));
        EXPECT_TRUE(pty.receive(1, 50).empty());
    }
}

// The information line follows a loop's display steps round by round, the
// same step again after a stop that was withdrawn while moving.
TEST(ScheduleInfo, FollowsTheStepsOfALoopRoundByRound) {
    using K = schedule::DisplayStep::Kind;
    schedule::ScheduleSnapshot run;
    run.count = 2;
    run.loop = true;
    run.target = {100, -200};
    run.wait = {0, 3};
    ScheduleInfo info;
    info.runStarted(run);
    const auto en = [&info] { return info.text(i18n::Language::English, 5); };
    EXPECT_EQ(en(), "Position 5 · starting");
    struct Step {
        schedule::DisplayStep step;
        const char* says;
    };
    const Step steps[] = {
        {{K::ShowRunTarget, 100}, "Position 5 · round 1, step 1 of 2: moving to 100"},
        {{K::ShowRunTarget, 100}, "Position 5 · round 1, step 1 of 2: moving to 100"},
        {{K::MarkStep, 0}, "Position 5 · round 1, step 1 of 2: at 100"},
        {{K::ShowRunTarget, -200}, "Position 5 · round 1, step 2 of 2: moving to -200"},
        {{K::MarkStep, 1}, "Position 5 · round 1, step 2 of 2: at -200, waiting 3 s"},
        {{K::ShowStepProgress, 40}, "Position 5 · round 1, step 2 of 2: at -200, waiting 3 s"},
        {{K::ShowStepProgress, -1}, "Position 5 · round 1, step 2 of 2: at -200"},
        {{K::MarkStep, -1}, "Position 5 · round 1, step 2 of 2: at -200"},
        {{K::ShowRunTarget, 100}, "Position 5 · round 2, step 1 of 2: moving to 100"},
    };
    for (const Step& s : steps) {
        info.apply(s.step);
        EXPECT_EQ(en(), s.says);
    }
    EXPECT_EQ(info.text(i18n::Language::Italian, std::nullopt), "giro 2, passo 1 di 2: verso 100");
    schedule::RunEnd stopped;
    stopped.reason = schedule::RunEnd::Reason::Stopped;
    info.runEnded(stopped);
    EXPECT_FALSE(info.running());
    EXPECT_EQ(en(), "The run was stopped.");
}

// START on a drive that reports an alarm, or whose fieldbus commands the
// axis, refuses and says why (naming the alarms); nothing is written.
TEST(SchedulePage, StartOnADriveInAlarmOrWithoutAuthoritySaysWhy) {
    struct Case {
        const char* what;
        bool fieldbus;
        uint16_t alarms;
        bool italian;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"alarm",
         false,
         0x0048,
         false,
         {"The drive reports an alarm: Following error, Emergency.", "reset the alarm"}},
        {"alarm, in Italian",
         false,
         0x0008,
         true,
         {"L'azionamento segnala un allarme: Errore di inseguimento."}},
        {"the fieldbus commands the axis",
         true,
         0,
         false,
         {"The fieldbus commands the axis", "serial enable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        sim::SimOptions options;
        if (c.fieldbus) options.idWord = 0x3432;  // model 1, EtherCAT; serial control 0
        sim::SimulatedDrive& drive = f.startDrive(options);
        f.form.FormCreate(c.italian ? 1040 : 1033);
        f.form.connectionSearch().Button_enterCOMClick();
        ASSERT_EQ(f.form.navigation().currentPage(), page::main);
        if (c.alarms != 0) drive.raiseAlarms(c.alarms);
        f.form.navigation().Button_scheduleClick();
        drive.clearTraffic();
        f.form.schedulePage().Button_schedStartClick();
        ASSERT_EQ(f.view.errors.size(), 1u);
        for (const std::string& part : c.says)
            EXPECT_NE(f.view.errors[0].find(part), std::string::npos) << f.view.errors[0];
        EXPECT_FALSE(f.form.scheduleRunning());
        for (const LoggedRequest& r : drive.traffic())
            EXPECT_TRUE(r.function == 3 || r.function == 4) << "a write to " << r.start;
    }
}

// A window connected to a simulated drive whose axis moves on its own clock,
// briskly: 20000 pulses/s, reached in under half a second.
class ScheduleRun : public ::testing::Test {
protected:
    void SetUp() override {
        drive = &f.startDrive({});
        for (const auto& [reg, value] : {std::pair<uint16_t, uint16_t>{kAcceleration, 50000},
                                         {kDeceleration, 50000},
                                         {kWorkSpeed, 20000}})
            ASSERT_TRUE(drive->setHolding(reg, value));
        f.form.FormCreate(1033);
        f.form.connectionSearch().Button_enterCOMClick();
        ASSERT_EQ(f.form.navigation().currentPage(), page::main);
        f.form.navigation().Button_scheduleClick();
        // Each mark turning green notes where the axis stands as the window
        // shows it.
        f.view.onFill = [this](C c, uint32_t argb) {
            const bool mark = c >= C::Circle32 && c <= C::Circle37;
            if (!mark) return;
            const auto at = static_cast<std::size_t>(c) - static_cast<std::size_t>(C::Circle32);
            if (argb == green && !green_[at]) reachedAt.push_back(position());
            green_[at] = argb == green;
        };
    }

    int32_t position() const {
        const uint32_t high = drive->input(kPosition).value_or(0);
        const uint32_t low = drive->input(kPosition + 1).value_or(0);
        return static_cast<int32_t>(high << 16 | low);
    }
    bool axisRunning() const { return (drive->input(kStatusWord).value_or(0) & kRunning) != 0; }

    void setSteps(const std::vector<std::pair<int32_t, int32_t>>& steps, bool loop) {
        SchedulePage& page = f.form.schedulePage();
        while (f.form.scheduleStepCount() < static_cast<int32_t>(steps.size()))
            page.Button_addScheduleClick();
        for (std::size_t k = 0; k < steps.size(); ++k) {
            f.view.setText(kSteps[k].target, std::to_string(steps[k].first));
            f.view.setText(kSteps[k].time, std::to_string(steps[k].second));
        }
        f.view.setChecked(C::Switch_schedLoop, loop);
        page.Switch_schedLoopSwitch();
    }

    // The interface thread's part while a run goes: it applies the display
    // steps posted and, on the main and schedule pages, lets the polling
    // tick.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            f.view.runPosted();
            const int shown = f.form.navigation().currentPage();
            if (polls && (shown == page::main || shown == page::schedule))
                f.form.polling().Timer1Timer();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    std::vector<int32_t> targetWrites() const {
        std::vector<int32_t> targets;
        for (const LoggedRequest& r : drive->traffic())
            if (r.function == 16 && r.start == kTarget && r.values.size() == 2)
                targets.push_back(static_cast<int32_t>(uint32_t{r.values[0]} << 16 | r.values[1]));
        return targets;
    }
    int statusReads() const {
        int reads = 0;
        for (const LoggedRequest& r : drive->traffic())
            if (r.function == 4 && r.start == kStatusWord) ++reads;
        return reads;
    }
    // The control-word writes from the first one that sets `bits` on (for
    // no bits, all of them).
    std::vector<uint16_t> controlWritesFrom(uint16_t bits, bool set) const {
        std::vector<uint16_t> words;
        bool from = false;
        for (const LoggedRequest& r : drive->traffic()) {
            if (r.function != 6 || r.start != kControlWord || r.values.empty()) continue;
            from = from || ((r.values[0] & bits) == bits) == set;
            if (from) words.push_back(r.values[0]);
        }
        return words;
    }
    // Stop pulses in a run of control-word writes: bit 2 cleared, then set.
    static int stopPulses(const std::vector<uint16_t>& writes) {
        int pulses = 0;
        bool stopping = false;
        for (uint16_t w : writes) {
            if ((w & kStopBit) == 0) {
                stopping = true;
            } else if (stopping) {
                ++pulses;
                stopping = false;
            }
        }
        return pulses;
    }
    // The axis stands still and stays there.
    bool axisStopped() {
        if (!testing::eventually([&] { return !axisRunning(); }, 3000ms)) return false;
        const int32_t at = position();
        std::this_thread::sleep_for(300ms);
        return !axisRunning() && position() == at;
    }

    FormFixture f;
    sim::SimulatedDrive* drive = nullptr;
    std::vector<int32_t> reachedAt;
    // Whether the pump lets the polling tick.
    bool polls = true;

private:
    std::array<bool, 6> green_{};
};

// A target window the drive does not give says why, in words and with the
// result's code, and starts nothing.
TEST_F(ScheduleRun, ATargetWindowThatCannotBeReadSaysWhy) {
    drive->setFaults(sim::faultBit(sim::Fault::Silent));
    f.view.errors.clear();
    f.form.schedulePage().Button_schedStartClick();
    ASSERT_EQ(f.view.errors.size(), 1u);
    EXPECT_EQ(f.view.errors[0],
              "The target window could not be read from the drive (no reply or a short reply "
              "(fewer bytes than expected); result 0x200C000): the schedule was not started.");
    EXPECT_FALSE(f.form.scheduleRunning());
}

TEST_F(ScheduleRun, TwoStepsOnceReachBothTargets) {
    const int32_t first = position() + 3000;
    const int32_t second = position() - 2000;
    setSteps({{first, 1}, {second, 0}}, false);
    // What the page's information line says while the run goes.
    std::vector<std::string> said;
    f.view.onText = [&](C c, const std::string& text) {
        if (c == C::Label_schedInfo && (said.empty() || said.back() != text)) said.push_back(text);
    };
    EXPECT_TRUE(f.view.timerEnabled(ui::TimerId::Timer1));  // the page polls
    f.form.schedulePage().Button_schedStartClick();
    ASSERT_TRUE(f.view.errors.empty()) << f.view.errors.front();
    ASSERT_TRUE(f.form.scheduleRunning());
    EXPECT_TRUE(f.view.readOnly(C::Edit_schedTarg1));
    EXPECT_FALSE(f.view.enabled(C::Button_schedStart));
    EXPECT_FALSE(f.view.enabled(C::Button_openSched));
    EXPECT_FALSE(f.view.enabled(C::Button_start));

    ASSERT_TRUE(pumpUntil([&] { return !f.form.scheduleRunning(); }));
    f.view.onText = nullptr;
    // Nothing to say in red about a run that did all its steps; the
    // information line says it was done.
    EXPECT_FALSE(f.view.visible(C::Label_schedResult)) << f.view.text(C::Label_schedResult);
    EXPECT_TRUE(f.view.visible(C::Label_schedInfo));
    EXPECT_EQ(f.view.text(C::Label_schedInfo), "The run did all its steps.");
    // The step under way and its state, in order, with the axis moving
    // between them as the polling read it.
    const auto saidIndex = [&](const std::string& part) {
        for (std::size_t i = 0; i < said.size(); ++i)
            if (said[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    const int moving1 = saidIndex("step 1 of 2: moving to " + std::to_string(first));
    const int waiting1 = saidIndex("step 1 of 2: at " + std::to_string(first) + ", waiting 1 s");
    const int moving2 = saidIndex("step 2 of 2: moving to " + std::to_string(second));
    const int at2 = saidIndex("step 2 of 2: at " + std::to_string(second));
    ASSERT_GE(moving1, 0) << ::testing::PrintToString(said);
    EXPECT_LT(moving1, waiting1) << ::testing::PrintToString(said);
    EXPECT_LT(waiting1, moving2) << ::testing::PrintToString(said);
    EXPECT_LT(moving2, at2) << ::testing::PrintToString(said);
    std::set<std::string> positions;
    for (const std::string& s : said)
        if (s.rfind("Position ", 0) == 0) positions.insert(s.substr(0, s.find(' ', 9)));
    EXPECT_GE(positions.size(), 3u) << ::testing::PrintToString(said);
    EXPECT_EQ(reachedAt, (std::vector<int32_t>{first, second}));
    EXPECT_EQ(position(), second);
    EXPECT_EQ(targetWrites(), (std::vector<int32_t>{first, second}));
    // Two start pulses, and no stop pulse: nobody asked for one.
    const std::vector<uint16_t> writes = controlWritesFrom(0x40, true);
    EXPECT_EQ(stopPulses(writes), 0);
    EXPECT_EQ(f.view.text(C::Edit_target), std::to_string(second));
    // The page is back: marks hidden, unlocked.
    EXPECT_FALSE(f.view.visible(C::Circle32));
    EXPECT_FALSE(f.view.visible(C::Circle33));
    EXPECT_FALSE(f.view.readOnly(C::Edit_schedTarg1));
    EXPECT_TRUE(f.view.enabled(C::Button_schedStart));
    EXPECT_TRUE(f.view.enabled(C::Button_start));
    EXPECT_FALSE(f.form.schedulePage().threadRunning());
}

TEST_F(ScheduleRun, EmergencyEndsALoopWithItsStopPulsesAndTheNavigationKeepsThePort) {
    const int32_t here = position();
    setSteps({{here + 2000, 0}, {here - 2000, 0}}, true);
    f.form.schedulePage().Button_schedStartClick();
    ASSERT_TRUE(f.form.scheduleRunning());
    // Round the loop: the first step commanded again.
    ASSERT_TRUE(pumpUntil([&] { return targetWrites().size() >= 3; }));

    // On the main page BACK and HOME keep the port the run uses.
    Navigation& nav = f.form.navigation();
    nav.Button_homeClick();
    nav.Button_backClick();
    EXPECT_EQ(nav.currentPage(), page::main);
    EXPECT_TRUE(f.view.visible(C::Panel_main));
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
    nav.goToPage(page::connection);  // the main panel instead, the port kept
    nav.Button_homeClick();
    EXPECT_EQ(nav.currentPage(), page::main);
    EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));

    drive->clearTraffic();
    f.form.motionButtons().Button_emergencyMouseDown();
    EXPECT_TRUE(f.form.schedulePage().stopRequested());
    EXPECT_TRUE(f.view.checked(C::Button_schedStop));
    ASSERT_TRUE(pumpUntil([&] { return !f.form.scheduleRunning(); }));

    // The run's stop pulses, among the writes since the press. (Not counted
    // from the emergency's own write with bit 7 low: on a busy machine that
    // write can fail, its control-word read answered after the reply window,
    // and whether an emergency reaches the drive is the motion commands'
    // business, not the run's. The run presses on regardless.)
    EXPECT_GE(stopPulses(controlWritesFrom(0, true)), 1);
    EXPECT_TRUE(axisStopped());
    EXPECT_FALSE(f.view.checked(C::Button_schedStop));
    EXPECT_FALSE(f.form.schedulePage().stopRequested());
    EXPECT_TRUE(f.view.enabled(C::Button_schedStart));
    EXPECT_FALSE(f.form.schedulePage().threadRunning());
}

TEST_F(ScheduleRun, ClosingTheWindowDuringARunStopsTheAxisAndTheThread) {
    // A slow axis, moving when the window closes.
    ASSERT_TRUE(drive->setHolding(kWorkSpeed, 500));
    const int32_t here = position();
    setSteps({{here + 100000, 0}, {here, 0}}, true);
    f.form.schedulePage().Button_schedStartClick();
    ASSERT_TRUE(f.form.scheduleRunning());
    ASSERT_TRUE(pumpUntil([&] { return axisRunning(); }));
    drive->clearTraffic();
    {
        const testing::Deadline deadline(10s, "closing the window during a run");
        f.form.FormDestroy();
    }
    EXPECT_FALSE(f.form.schedulePage().threadRunning());
    EXPECT_GE(stopPulses(controlWritesFrom(kStopBit, false)), 1);
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_TRUE(axisStopped());
}

// A run that cannot go on ends with its stop pulse and says why under the
// loop switch, in the window's language: a step's target whose write got no
// answer in time (no start pulse follows it), an alarm raised while the axis
// moves (named), a drive that goes silent while the axis moves (and the stop
// that then cannot reach it). Step 1 is 3000 pulses away and dwells 1 s.
struct RunFailure {
    const char* name;
    bool whileMoving;  // else once step 1 is reached, during its dwell
    std::function<void(sim::SimulatedDrive&)> fault;
    std::vector<std::string> says;  // in English; "%2" is step 2's target
    const char* italianStart;
    bool stopReachesTheDrive;
};

void PrintTo(const RunFailure& failure, std::ostream* os) { *os << failure.name; }

class ScheduleRunFailure : public ScheduleRun, public ::testing::WithParamInterface<RunFailure> {};

TEST_P(ScheduleRunFailure, TheRunStopsAndSaysWhy) {
    const RunFailure& c = GetParam();
    // A fault meets the next request: the polling is left out, so that the
    // request it meets is the run's own.
    polls = false;
    // A slow axis: the move to step 1 takes over a second.
    ASSERT_TRUE(drive->setHolding(kWorkSpeed, 2000));
    const int32_t first = position() + 3000;
    const int32_t second = position() - 2000;
    setSteps({{first, 1}, {second, 0}}, false);
    f.form.schedulePage().Button_schedStartClick();
    ASSERT_TRUE(f.form.scheduleRunning());
    EXPECT_FALSE(f.view.visible(C::Label_schedResult));
    if (c.whileMoving) {
        // Moving, and the run past its start pulse: reading the status word.
        ASSERT_TRUE(pumpUntil([&] { return axisRunning(); }));
        drive->clearTraffic();
        ASSERT_TRUE(pumpUntil([&] { return statusReads() > 0; }));
    } else {
        ASSERT_TRUE(pumpUntil([&] { return !reachedAt.empty(); }));
    }
    drive->clearTraffic();
    c.fault(*drive);
    ASSERT_TRUE(pumpUntil([&] { return !f.form.scheduleRunning(); }));
    drive->setFaults(0);

    // The page is back, with the reason in red.
    EXPECT_TRUE(f.view.enabled(C::Button_schedStart));
    EXPECT_FALSE(f.view.readOnly(C::Edit_schedTarg1));
    EXPECT_FALSE(f.form.schedulePage().threadRunning());
    EXPECT_TRUE(f.view.visible(C::Label_schedResult));
    const std::string text = f.view.text(C::Label_schedResult);
    for (std::string part : c.says) {
        if (const auto at = part.find("%2"); at != std::string::npos)
            part.replace(at, 2, std::to_string(second));
        EXPECT_NE(text.find(part), std::string::npos) << text;
    }

    // No start pulse since the fault; the stop pulse, when the drive could
    // take it.
    const std::vector<uint16_t> writes = controlWritesFrom(0, true);
    for (uint16_t w : writes) EXPECT_EQ(w & 0x40, 0) << "control word " << w;
    EXPECT_EQ(stopPulses(writes), c.stopReachesTheDrive ? 1 : 0);
    if (!c.whileMoving) {
        EXPECT_EQ(targetWrites(), std::vector<int32_t>{second});
        EXPECT_EQ(position(), first);
    }
    if (c.stopReachesTheDrive) {
        EXPECT_TRUE(axisStopped());
    }

    // The reason follows the language.
    f.form.languages().Image_flagITClick();
    EXPECT_EQ(f.view.text(C::Label_schedResult).rfind(c.italianStart, 0), 0u)
        << f.view.text(C::Label_schedResult);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScheduleRunFailure,
    ::testing::Values(
        // One reply later than the reply window: the drive took the target,
        // but nothing confirms it. The fault waits for the target's write
        // (step 2's, step 1 being reached), whatever is read before it.
        RunFailure{"TargetLost",
                   false,
                   [](sim::SimulatedDrive& d) {
                       d.setFaultsOnWrite(kTarget, sim::faultBit(sim::Fault::LateOnce));
                   },
                   {"Step 2: the target %2 did not reach the drive (",
                    "No start pulse was sent; the run was stopped."},
                   "Passo 2: il target ",
                   true},
        RunFailure{"AlarmWhileMoving",
                   true,
                   [](sim::SimulatedDrive& d) { d.raiseAlarms(0x0080); },
                   {"Step 1: the drive reports an alarm: Overcurrent; the run was stopped."},
                   "Passo 1: l'azionamento segnala un allarme: Sovracorrente; la sequenza è stata "
                   "fermata.",
                   true},
        RunFailure{"DriveSilentWhileMoving",
                   true,
                   [](sim::SimulatedDrive& d) { d.setFaults(sim::faultBit(sim::Fault::Silent)); },
                   {"Step 1: the drive does not answer (", "The stop did not reach the drive (",
                    "Press STOP or EMERGENCY."},
                   "Passo 1: l'azionamento non risponde (",
                   false}),
    [](const ::testing::TestParamInfo<RunFailure>& param) {
        return std::string(param.param.name);
    });

TEST(SchedulePage, LoadOfANamedPipeIsRefusedWithoutWaiting) {
    TempFolder dir;
    const std::string pipe = dir / "pipe.dat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    FormFixture f;
    f.form.FormCreate(1040);
    makeBusy(f);
    f.view.openFileAnswers.push_back(pipe);
    {
        const testing::Deadline deadline(5s, "LOAD of a named pipe");
        f.form.schedulePage().Button_openSchedClick();
    }
    ASSERT_EQ(f.view.errors.size(), 1u);
    EXPECT_EQ(f.view.errors[0],
              pipe + " non è un file normale ma una pipe con nome: non è stato letto.");
    // The page is as it was.
    EXPECT_EQ(f.form.scheduleStepCount(), 3);
    EXPECT_TRUE(f.view.checked(C::Switch_schedLoop));
    EXPECT_EQ(f.view.text(C::Edit_schedTarg3), "300");
}

}  // namespace
}  // namespace selvane::form
