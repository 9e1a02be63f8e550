// The parameter pages through the window logic, on a drive that answers at
// once from its registers (model_port.h): what a page reads and shows, the
// requests of a confirmed entry, of the preset and pulses-per-revolution
// chains, of every selector and of DEFAULT. Register addresses are those of
// the drive's register map (layout 1 unless a case says otherwise); the bits
// of the control word are the drive's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "model_port.h"
#include "params/parameter_table.h"
#include "sim/simulated_drive.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using testing::FormFixture;
using testing::ModelPort;
using testing::Request;
using C = ui::Control;

// Layout 1 holding registers.
constexpr uint16_t kPulsePerRev = 0;
constexpr uint16_t kMaxFollErr = 3;  // 3..4 in layout 1, 3 alone in layout 0
constexpr uint16_t kAcceleration = 7;
constexpr uint16_t kDeceleration = 8;
constexpr uint16_t kDeltaPos = 9;   // 9..10
constexpr uint16_t kDeltaNeg = 11;  // 11..12
constexpr uint16_t kJogSpeed = 13;
constexpr uint16_t kWorkSpeed = 14;
constexpr uint16_t kCountDir = 15;
constexpr uint16_t kPreset = 18;  // 18..19
constexpr uint16_t kJogStep = 20;
constexpr uint16_t kSerialControl = 41;
constexpr uint16_t kControlWord = 42;
constexpr uint16_t kTarget = 43;    // 43..44
constexpr uint16_t kAlarmWord = 0;  // input

// The control word of the simulated drive at start: bits 2 and 7.
constexpr uint16_t kWordAtStart = 0x0084;
constexpr uint16_t kStoreBit = 1U << 9;
constexpr uint16_t kLoadDefaultsBit = 1U << 10;

constexpr Request read1(uint16_t reg) { return {3, reg, 1}; }
constexpr Request read2(uint16_t reg) { return {3, reg, 2}; }
constexpr Request write1(uint16_t reg, uint16_t value) { return {6, reg, value}; }
constexpr Request write2(uint16_t reg) { return {16, reg, 2}; }
constexpr Request alarm() { return {4, kAlarmWord, 1}; }

// A commit: the store bit up and down, each a read-modify-write of the
// control word, then the alarm word.
std::vector<Request> commit(uint16_t word = kWordAtStart) {
    return {read1(kControlWord), write1(kControlWord, word | kStoreBit), read1(kControlWord),
            write1(kControlWord, word), alarm()};
}

std::vector<Request> join(std::initializer_list<std::vector<Request>> parts) {
    std::vector<Request> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Request> withoutInputReads(std::vector<Request> requests) {
    std::erase_if(requests, [](const Request& r) { return r.function == 4; });
    return requests;
}

struct PagesFixture {
    explicit PagesFixture(const sim::SimOptions& options = {}, FormSettings settings = {})
        : port(options), f({"ttyModel"}, &port, std::move(settings), &port.clock()) {
        f.form.FormCreate(1033);
    }
    void connect() {
        f.form.connectionSearch().Button_enterCOMClick();
        ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    }
    // Shows the page after the advanced one, whose read-back takes the
    // drive's torque and brake options into the command flags: every
    // control-word write then keeps the drive's word as it is.
    void show(int pageCode) {
        f.form.navigation().goToPage(page::advancedSetup);
        if (pageCode != page::advancedSetup) f.form.navigation().goToPage(pageCode);
        port.forget();
    }
    // Runs the handler the window wired to this event of the control.
    bool fire(C control, UiEvent event) {
        bool found = false;
        for (const ControlBinding& b : f.form.bindings().controls())
            if (b.control == control && b.event == event) {
                b.handler();
                found = true;
            }
        return found;
    }
    void setHolding32(uint16_t reg, uint32_t value) {
        port.setHolding(reg, static_cast<uint16_t>(value >> 16));
        port.setHolding(static_cast<uint16_t>(reg + 1), static_cast<uint16_t>(value & 0xFFFF));
    }
    ModelPort port;
    FormFixture f;
};

TEST(ParameterPages, NormalPageReadsInItsOrderAndShowsTheValues) {
    PagesFixture m;
    m.port.setHolding(kJogStep, 0xFFFF);
    m.setHolding32(kPreset, 0xFFFFFFFF);
    m.setHolding32(kDeltaPos, 10);
    m.setHolding32(kDeltaNeg, 20);
    m.port.setHolding(kControlWord, kWordAtStart | 0x10);  // incremental jog on
    m.connect();
    m.port.forget();
    m.f.form.navigation().goToPage(page::setup);
    const std::vector<Request> expected = {
        read2(kTarget),       read1(kSerialControl),
        read1(kPulsePerRev),  read2(kPreset),
        read1(kAcceleration), read1(kDeceleration),
        read1(kCountDir),     read2(kDeltaPos),
        read2(kDeltaNeg),     read1(kWorkSpeed),
        read1(kJogSpeed),     read1(kControlWord),
        read1(kJogStep),      alarm(),
    };
    EXPECT_EQ(m.port.sent(), expected);
    ui::MemoryView& v = m.f.view;
    EXPECT_EQ(v.text(C::Edit_jogStepLenght), "65535");
    EXPECT_EQ(v.text(C::Edit_preset), "-1");
    EXPECT_EQ(v.text(C::Edit_limit1), "9");
    EXPECT_EQ(v.text(C::Edit_limit0), "-21");
    EXPECT_EQ(v.itemIndex(C::ComboEdit_incremental), 1);
    EXPECT_TRUE(v.visible(C::Label_vediIncremento));
    EXPECT_EQ(v.text(C::Label_vediIncremento), "increm. 65535");
}

TEST(ParameterPages, MaxFollowingErrorByTheWidthOfItsSlot) {
    struct Case {
        int profile;
        std::vector<uint16_t> registers;
        const char* shown;
    };
    const Case cases[] = {
        {1, {0x000F, 0x4240}, "1000000"},
        {1, {0xFFFF, 0xFFFF}, "-1"},
        {0, {0xFFFF}, "65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.profile) + " shows " + c.shown);
        sim::SimOptions options;
        options.profile = c.profile;
        PagesFixture m(options);
        for (std::size_t i = 0; i < c.registers.size(); ++i)
            m.port.setHolding(static_cast<uint16_t>(kMaxFollErr + i), c.registers[i]);
        m.connect();
        m.port.forget();
        m.f.form.navigation().goToPage(page::advancedSetup);
        const auto sent = m.port.sent();
        EXPECT_NE(std::find(sent.begin(), sent.end(),
                            Request{3, kMaxFollErr, static_cast<uint16_t>(c.registers.size())}),
                  sent.end());
        EXPECT_EQ(m.f.view.text(C::Edit_maxFollErr), c.shown);
    }
}

TEST(ParameterPages, AnUnansweredTargetShowsConnectionErrorAndReadsNothingElse) {
    PagesFixture m;
    m.connect();
    m.f.view.setText(C::Edit_jogSpeed, "1234");
    m.port.silent = true;
    m.port.forget();
    m.f.form.navigation().goToPage(page::setup);
    EXPECT_EQ(m.port.sent(), std::vector<Request>{read2(kTarget)});
    EXPECT_EQ(m.f.view.text(C::Text_infoShort), "Connection ERROR");
    EXPECT_EQ(m.f.view.fill(C::Text_infoShort), ui::colour::red);
    EXPECT_TRUE(m.f.view.visible(C::Text_infoShort));
    EXPECT_EQ(m.f.view.text(C::Edit_target), " - - - ");
    EXPECT_EQ(m.f.view.text(C::Edit_jogSpeed), "1234");
}

TEST(ParameterPages, AcceptedAndRefusedEntries) {
    PagesFixture m;
    m.connect();
    m.show(page::setup);
    // Accepted: written, committed, read back; confirmed on Enter released.
    m.f.view.setText(C::Edit_jogStepLenght, "250");
    ASSERT_TRUE(m.fire(C::Edit_jogStepLenght, UiEvent::EnterKeyUp));
    EXPECT_EQ(m.port.sent(), join({{write1(kJogStep, 250)}, commit(), {read1(kJogStep)}}));
    EXPECT_EQ(m.port.holding(kJogStep), 250);
    EXPECT_EQ(m.f.view.text(C::Edit_jogStepLenght), "250");

    // Refused (the jog step is 1..10000): only the read-back, and the field
    // returns to the drive's value.
    m.port.forget();
    m.f.view.setText(C::Edit_jogStepLenght, "10001");
    ASSERT_TRUE(m.fire(C::Edit_jogStepLenght, UiEvent::Exit));
    EXPECT_EQ(m.port.sent(), std::vector<Request>{read1(kJogStep)});
    EXPECT_EQ(m.f.view.text(C::Edit_jogStepLenght), "250");

    // Not an integer: nothing sent, the field keeps its text, the message
    // names the field.
    m.port.forget();
    m.f.view.setText(C::Edit_jogStepLenght, "1-2");
    ASSERT_TRUE(m.fire(C::Edit_jogStepLenght, UiEvent::EnterKeyUp));
    EXPECT_TRUE(m.port.sent().empty());
    EXPECT_EQ(m.f.view.text(C::Edit_jogStepLenght), "1-2");
    ASSERT_EQ(m.f.view.errors.size(), 1U);
    EXPECT_EQ(m.f.view.errors[0], "'1-2' is not a valid integer value (Jog step lenght)");

    // Max following error confirms when Enter goes down, not when it comes up.
    m.show(page::advancedSetup);
    m.f.view.setText(C::Edit_maxFollErr, "5000");
    EXPECT_FALSE(m.fire(C::Edit_maxFollErr, UiEvent::EnterKeyUp));
    EXPECT_TRUE(m.port.sent().empty());
    ASSERT_TRUE(m.fire(C::Edit_maxFollErr, UiEvent::EnterKeyDown));
    EXPECT_EQ(m.port.sent(), join({{write2(kMaxFollErr)}, commit(), {read2(kMaxFollErr)}}));
}

// Leaving a field sends nothing while it shows what the drive gave back,
// also after the user typed that same text again; a field whose read failed
// holds no value of the drive's, and leaving it says so. The jog step's label
// follows its reads that came in, and only those.
TEST(ParameterPages, LeavingAFieldWritesOnlyWhatTheUserChanged) {
    PagesFixture m;
    m.connect();
    m.show(page::setup);
    m.f.view.setText(C::Edit_jogStepLenght, "250");
    ASSERT_TRUE(m.fire(C::Edit_jogStepLenght, UiEvent::EnterKeyUp));
    EXPECT_EQ(m.f.view.text(C::Label_vediIncremento), "increm. 250");
    m.port.forget();
    ASSERT_TRUE(m.fire(C::Edit_jogStepLenght, UiEvent::Exit));
    m.f.view.setText(C::Edit_jogStepLenght, "250");
    ASSERT_TRUE(m.fire(C::Edit_jogStepLenght, UiEvent::Exit));
    EXPECT_TRUE(m.port.sent().empty());

    m.port.unanswered = [](const Request& r) { return r.function == 3 && r.start == kJogStep; };
    EXPECT_NE(m.f.form.parameterPages().readPageParameters(page::setup), 0);
    EXPECT_EQ(m.f.view.text(C::Edit_jogStepLenght), " - - - ");
    EXPECT_EQ(m.f.view.text(C::Label_vediIncremento), "increm. 250");
    m.port.unanswered = nullptr;
    m.port.forget();
    ASSERT_TRUE(m.fire(C::Edit_jogStepLenght, UiEvent::Exit));
    EXPECT_TRUE(m.port.sent().empty());
    ASSERT_EQ(m.f.view.errors.size(), 1U);
    EXPECT_EQ(m.f.view.errors[0], "' - - - ' is not a valid integer value (Jog step lenght)");
}

// The red mark beside the target shows while the target the drive holds lies
// outside the target window: after the page's read, and after an entry.
TEST(ParameterPages, TheTargetMarkFollowsTheTargetTheDriveHolds) {
    PagesFixture m;
    m.setHolding32(kTarget, 0x7FFFFFFF);  // beyond any window
    m.connect();
    m.show(page::setup);
    EXPECT_TRUE(m.f.view.visible(C::Circle38));
    m.f.view.setText(C::Edit_target, "0");
    ASSERT_TRUE(m.fire(C::Edit_target, UiEvent::EnterKeyUp));
    EXPECT_EQ(m.port.holding(kTarget + 1), 0);
    EXPECT_FALSE(m.f.view.visible(C::Circle38));
    EXPECT_EQ(m.f.view.text(C::Edit_target), "0");
}

// A value inside the entry rules that the drive itself rejects: written and
// committed, and the drive's invalid-parameter mask shows the red mark
// beside the field.
TEST(ParameterPages, AValueTheDriveRejectsShowsItsMark) {
    PagesFixture m;
    m.connect();
    m.show(page::advancedSetup);
    EXPECT_FALSE(m.f.view.visible(C::Circle_DmKp));
    m.f.view.setText(C::Edit_kpPosLoop, "0");
    ASSERT_TRUE(m.fire(C::Edit_kpPosLoop, UiEvent::EnterKeyUp));
    EXPECT_EQ(m.port.writesTo(5), std::vector<uint16_t>{0});
    EXPECT_TRUE(m.f.view.visible(C::Circle_DmKp));
    EXPECT_EQ(m.f.view.text(C::Edit_kpPosLoop), "0");
}

// Tabbing through a page with nothing typed: every field left shows what
// the page read from the drive, and nothing goes to the drive.
TEST(ParameterPages, TabbingThroughEachPageWithNothingTypedWritesNothing) {
    for (int profile : {1, 0}) {
        sim::SimOptions options;
        options.profile = profile;
        PagesFixture m(options);
        m.connect();
        for (int pageCode : {page::setup, page::advancedSetup}) {
            SCOPED_TRACE("layout " + std::to_string(profile) + ", page " +
                         std::to_string(pageCode));
            m.show(pageCode);
            int left = 0;
            for (const params::ParameterInfo& info : params::parameterTable()) {
                if (info.page != pageCode || !params::paramInLayout(info.param, profile)) continue;
                EXPECT_TRUE(m.fire(info.field, UiEvent::Exit)) << info.cliName;
                ++left;
            }
            EXPECT_GE(left, 5);
            const auto sent = m.port.sent();
            EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const Request& r) {
                return r.function == 6 || r.function == 16;
            }));
        }
    }
}

// Values the drive refuses that have no mark of their own in its
// invalid-parameter mask (the drive's limits: the position window up to the
// max following error, 2000; the gains from 1; the position window time up
// to 5000 ms; layout 1 has no current loop values): the line under the field says, in red, that the
// drive did not take them.
TEST(ParameterPages, ARefusedValueWithoutItsOwnMarkIsSaidNotTaken) {
    struct Case {
        int profile;
        params::Param param;
        const char* value;
    };
    using params::Param;
    const Case cases[] = {
        {1, Param::posWin, "3000"}, {0, Param::posWin, "3000"},  {0, Param::posWinTime, "8000"},
        {0, Param::kpPosLoop, "0"}, {0, Param::maxFollErr, "0"}, {0, Param::kpCurrLoop, "0"},
    };
    for (const Case& c : cases) {
        const params::ParameterInfo& info = params::parameterInfo(c.param);
        SCOPED_TRACE(std::string("layout ") + std::to_string(c.profile) + " " + info.cliName + " " +
                     c.value);
        sim::SimOptions options;
        options.profile = c.profile;
        PagesFixture m(options);
        m.connect();
        m.show(info.page);
        m.f.view.setText(info.field, c.value);
        ASSERT_TRUE(m.fire(info.field, info.key == params::ConfirmKey::keyDown
                                           ? UiEvent::EnterKeyDown
                                           : UiEvent::EnterKeyUp));
        const C line = info.page == page::setup ? C::Label_setupOutcome : C::Label_advSetupOutcome;
        EXPECT_TRUE(m.f.view.visible(line));
        EXPECT_EQ(m.f.view.text(line),
                  "Not taken: the drive reports invalid parameters after this write");
        EXPECT_EQ(m.f.view.fill(line), ui::colour::red);
    }
}

TEST(ParameterPages, PresetChainReadsTheLimitsAndTheTarget) {
    PagesFixture m;
    m.connect();
    m.show(page::setup);
    m.f.view.setText(C::Edit_preset, "100");
    ASSERT_TRUE(m.fire(C::Edit_preset, UiEvent::EnterKeyUp));
    EXPECT_EQ(m.port.sent(),
              join({{write2(kPreset)},
                    commit(),
                    {read2(kPreset), read2(kDeltaPos), read2(kDeltaNeg), read2(kTarget)}}));
    EXPECT_EQ(m.f.view.text(C::Edit_preset), "100");
}

// A refused entry says in the information line what the drive accepts, with
// the unit its field's caption names, in the window's language. The ranges:
// the jog step 1..10000 pulses; a model-4 drive's speeds 1..3000 rpm.
TEST(ParameterPages, ARefusedEntryShowsTheAcceptedRangeAndUnit) {
    struct Case {
        const char* what;
        std::optional<uint16_t> idWord;  // model class 1: a model-4 drive
        bool italian;
        C field;
        const char* typed;
        const char* said;
    };
    const Case cases[] = {
        {"jog step, no unit", std::nullopt, false, C::Edit_jogStepLenght, "10001",
         "10001 was refused: the accepted range is 1 to 10000."},
        {"jog speed of a model-4 drive", 0x1032, false, C::Edit_jogSpeed, "99999999",
         "99999999 was refused: the accepted range is 1 to 3000 rpm."},
        {"work speed, in Italian", 0x1032, true, C::Edit_workSpeed, "0",
         "0 è stato rifiutato: l'intervallo accettato va da 1 a 3000 giri/m."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions options;
        options.idWord = c.idWord;
        PagesFixture m(options);
        m.connect();
        if (c.italian) m.f.form.languages().Image_flagITClick();
        m.show(page::setup);
        const std::string before = m.f.view.text(c.field);
        m.f.view.setText(c.field, c.typed);
        ASSERT_TRUE(m.fire(c.field, UiEvent::Exit));
        EXPECT_EQ(m.f.view.text(C::Text_infoShort), c.said);
        EXPECT_EQ(m.f.view.fill(C::Text_infoShort), ui::colour::red);
        EXPECT_TRUE(m.f.view.visible(C::Text_infoShort));
        // Nothing written: the field shows the drive's value again.
        EXPECT_EQ(m.f.view.text(c.field), before);
    }
}

TEST(ParameterPages, PulsesPerRevolutionChainStopsAtADependentThatIsNotANumber) {
    PagesFixture m;
    m.connect();
    m.show(page::setup);
    m.f.view.setText(C::Edit_preset, " - - - ");
    m.f.view.setText(C::Edit_pulsePerRev, "512");
    ASSERT_TRUE(m.fire(C::Edit_pulsePerRev, UiEvent::Exit));
    // The new value, written and committed; jog speed and work speed show
    // what the page read from the drive and are not written again; the
    // preset stops the chain: no delta spaces, no read-back of pulses per
    // revolution. (The drive's alarm reads are left out: how many there are
    // depends on how the drive judges the setup.)
    const std::vector<Request> expected =
        withoutInputReads(join({{write1(kPulsePerRev, 512)}, commit()}));
    EXPECT_EQ(withoutInputReads(m.port.sent()), expected);
    ASSERT_EQ(m.f.view.errors.size(), 1U);
    EXPECT_EQ(m.f.view.errors[0], "' - - - ' is not a valid integer value (Preset value)");
    EXPECT_EQ(m.port.holding(kPulsePerRev), 512);

    // Emptied, it takes its default, which is written; the chain stops at
    // the preset again before the read-back, and the field shows what was
    // written.
    m.port.forget();
    m.f.view.setText(C::Edit_pulsePerRev, "");
    ASSERT_TRUE(m.fire(C::Edit_pulsePerRev, UiEvent::EnterKeyUp));
    ASSERT_EQ(m.port.writesTo(kPulsePerRev).size(), 1U);
    EXPECT_NE(m.port.holding(kPulsePerRev), 512);
    EXPECT_EQ(m.f.view.text(C::Edit_pulsePerRev), std::to_string(m.port.holding(kPulsePerRev)));
    EXPECT_EQ(m.f.view.errors.size(), 2U);
}

TEST(ParameterPages, SelectorsWriteTheirBitAndReadItBack) {
    struct Case {
        C selector;
        int item;
        std::vector<Request> expected;
        int itemAfter;
    };
    // Layout 1: torque released with bit 12 set; no OUT 2 / OUT 3 bits, and
    // OUT 2's setter enables the auto brake's opposite (bit 14).
    const std::vector<Case> cases = {
        // The counting direction is stored: committed, and judged.
        {C::ComboEdit_countDir, 1, join({{write1(kCountDir, 1)}, commit(), {read1(kCountDir)}}), 1},
        {C::ComboEdit_incremental,
         1,
         {read1(kControlWord), write1(kControlWord, kWordAtStart | 0x0010)},
         1},
        {C::ComboEdit_watchdog,
         1,
         {read1(kControlWord), write1(kControlWord, kWordAtStart | 0x0100), read1(kControlWord)},
         1},
        {C::ComboEdit_Coppia,
         0,
         {read1(kControlWord), write1(kControlWord, kWordAtStart | 0x1000), read1(kControlWord)},
         0},
        {C::ComboEdit_disabilitaFreno,
         1,
         {read1(kControlWord), write1(kControlWord, kWordAtStart | 0x4000), read1(kControlWord),
          read1(kControlWord)},
         1},
        {C::ComboEdit_out1,
         1,
         {read1(kControlWord), write1(kControlWord, kWordAtStart | 0x2000), read1(kControlWord)},
         1},
        {C::ComboEdit_out2,
         1,
         {read1(kControlWord), write1(kControlWord, kWordAtStart | 0x4000), read1(kControlWord),
          read1(kControlWord)},
         0},
        // Model 1 has no OUT 3 bit: the word goes back unchanged, and the
        // read-back leaves the flag (and so the hidden selector) as chosen.
        {C::ComboEdit_out3,
         1,
         {read1(kControlWord), write1(kControlWord, kWordAtStart), read1(kControlWord)},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ui::controlInfo(c.selector).name);
        PagesFixture m;
        m.connect();
        // The advanced page takes the drive's options into the flags.
        m.show(page::advancedSetup);
        m.f.view.setItemIndex(c.selector, c.item);
        ASSERT_TRUE(m.fire(c.selector, UiEvent::ClosePopup));
        EXPECT_EQ(m.port.sent(), c.expected);
        EXPECT_EQ(m.f.view.itemIndex(c.selector), c.itemAfter);
    }
}

TEST(ParameterPages, DefaultAsksSavesABackupThenPulsesLoadAndStore) {
    const testing::TempFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::filesystem::path folder = scratch.path() / "backups";  // made by the backup
    FormSettings settings;
    settings.backupFolder = folder.string();
    PagesFixture m({}, settings);
    m.port.setHolding(kControlWord, kWordAtStart | 0x0110);  // incremental jog and watchdog on
    m.connect();
    m.show(page::setup);

    // No: nothing sent, nothing saved.
    m.f.view.confirmAnswers = {false};
    m.fire(C::Button_default, UiEvent::Click);
    ASSERT_EQ(m.f.view.questions.size(), 1U);
    EXPECT_NE(m.f.view.questions[0].find(folder.string()), std::string::npos);
    EXPECT_TRUE(m.port.sent().empty());
    EXPECT_FALSE(std::filesystem::exists(folder));

    // Yes: the backup first, then bit 10 up and down with bits 4 and 8
    // cleared, bit 9 up and down, and the page read back from the target on.
    m.port.setHolding(kJogStep, 321);
    m.f.view.confirmAnswers = {true};
    m.f.view.setTimerEnabled(ui::TimerId::Timer1, false);
    m.fire(C::Button_defaultAdv, UiEvent::Click);
    EXPECT_EQ(m.port.writesTo(kControlWord),
              (std::vector<uint16_t>{kWordAtStart | kLoadDefaultsBit, kWordAtStart,
                                     kWordAtStart | kStoreBit, kWordAtStart}));
    const auto sent = m.port.sent();
    const auto firstWrite =
        std::find_if(sent.begin(), sent.end(), [](const Request& r) { return r.function == 6; });
    const auto targetAfter = std::find(firstWrite, sent.end(), read2(kTarget));
    EXPECT_NE(targetAfter, sent.end());
    EXPECT_TRUE(m.f.view.timerEnabled(ui::TimerId::Timer1));

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1U);
    std::ifstream in(files[0]);
    std::stringstream text;
    text << in.rdbuf();
    // The backup's own text, line by line as params save writes it: the
    // format's head, the jog step the drive held and its watchdog switched
    // on, and the closing line.
    const std::string saved = text.str();
    std::size_t head = 0;
    while (head < saved.size() && saved[head] == '#') {  // comment lines
        const std::size_t end = saved.find('\n', head);
        head = end == std::string::npos ? saved.size() : end + 1;
    }
    EXPECT_EQ(saved.compare(head, 21, "selvane-parameters 1\n"), 0) << saved;
    EXPECT_NE(saved.find("\njog-step 321\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nwatchdog on\n"), std::string::npos) << saved;
    EXPECT_GE(saved.size(), 4U);
    EXPECT_EQ(saved.substr(saved.size() - 4), "end\n") << saved;
    // Afterwards the window says that the defaults were loaded and where
    // the backup went.
    ASSERT_EQ(m.f.view.informations.size(), 1U);
    EXPECT_EQ(m.f.view.informations[0].rfind("The drive's default parameters were loaded", 0), 0U)
        << m.f.view.informations[0];
    EXPECT_NE(m.f.view.informations[0].find(files[0].string()), std::string::npos)
        << m.f.view.informations[0];
}

// Pulses that did not reach the drive are said to have failed.
TEST(ParameterPages, DefaultWhosePulsesFailSaysSo) {
    testing::TempFolder folder;
    FormSettings settings;
    settings.backupFolder = folder.path().string();
    PagesFixture m({}, settings);
    m.connect();
    m.show(page::setup);
    m.port.unanswered = [](const Request& r) { return r.function == 6 && r.start == kControlWord; };
    m.f.view.confirmAnswers = {true};
    m.fire(C::Button_default, UiEvent::Click);
    ASSERT_EQ(m.f.view.errors.size(), 1U);
    EXPECT_EQ(m.f.view.errors[0].rfind("The defaults may not have been restored", 0), 0U)
        << m.f.view.errors[0];
}

TEST(ParameterPages, WithoutAKnownModelEveryEntryIsRefused) {
    sim::SimOptions options;
    options.profile = 0;
    options.idWord = 0x7102;  // a layout-0 model code the tables do not have
    PagesFixture m(options);
    m.f.form.connectionSearch().Button_enterCOMClick();
    m.show(page::setup);
    m.f.view.setText(C::Edit_jogStepLenght, "250");
    m.fire(C::Edit_jogStepLenght, UiEvent::EnterKeyUp);
    const auto sent = m.port.sent();
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(),
                             [](const Request& r) { return r.function == 6 || r.function == 16; }));
    EXPECT_NE(m.f.view.text(C::Edit_jogStepLenght), "250");
    EXPECT_EQ(m.f.view.fill(C::Text_infoShort), ui::colour::red);
}

// On the real line (the simulated drive on a pseudo-terminal, answering at
// its line speed): a drive that stops answering leaves the page's fields as
// they were and shows "Connection ERROR"; once it answers again the page reads
// back whole and the model line returns.
TEST(ParameterPagesOnTheLine, ASilentDriveShowsConnectionErrorAndLosesNothing) {
    FormFixture f;
    sim::SimOptions options;
    options.lineDelay = true;
    sim::SimulatedDrive& drive = f.startDrive(options);
    ASSERT_TRUE(drive.setHolding(kJogStep, 77));
    f.form.FormCreate(1033);
    f.form.connectionSearch().Button_enterCOMClick();
    ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    f.form.navigation().goToPage(page::setup);
    ASSERT_EQ(f.view.text(C::Edit_jogStepLenght), "77");
    const std::string modelLine = f.view.text(C::Text_infoShort);

    drive.setFaults(sim::faultBit(sim::Fault::Silent));
    f.view.setText(C::Edit_jogSpeed, "typed");
    EXPECT_NE(f.form.parameterPages().readPageParameters(page::setup), 0);
    EXPECT_EQ(f.view.text(C::Text_infoShort), "Connection ERROR");
    EXPECT_EQ(f.view.fill(C::Text_infoShort), ui::colour::red);
    EXPECT_EQ(f.view.text(C::Edit_jogSpeed), "typed");
    EXPECT_EQ(f.view.text(C::Edit_jogStepLenght), "77");

    drive.setFaults(0);
    ASSERT_TRUE(drive.setHolding(kJogStep, 78));
    EXPECT_EQ(f.form.parameterPages().readPageParameters(page::setup), 0);
    EXPECT_EQ(f.view.text(C::Text_infoShort), modelLine);
    EXPECT_NE(f.view.fill(C::Text_infoShort), ui::colour::red);
    EXPECT_EQ(f.view.text(C::Edit_jogStepLenght), "78");
    EXPECT_NE(f.view.text(C::Edit_jogSpeed), "typed");
}

}  // namespace
}  // namespace selvane::form
