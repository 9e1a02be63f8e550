// Motion commands that meet a lost reply, a drive that goes away and comes
// back, or the first command of a fresh connection, through the window logic:
// a stop, an emergency stop or a jog release is delivered (sent again by the
// ticks, first of all, until the drive's echo confirms it, and said in red
// meanwhile); any other command that the drive did not confirm is said; and
// no command writes option bits other than the ones the drive holds. Most
// cases run on a drive that answers at once from its registers on a virtual
// clock (model_port.h); the ones where timing matters run against the
// simulated drive at 9600 baud with the line's own delay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "deadline.h"
#include "drive/command_word.h"
#include "form_fixture.h"
#include "model_port.h"
#include "sim/rtu_slave.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using testing::Arrival;
using testing::FormFixture;
using testing::ModelPort;
using testing::Request;
using C = ui::Control;

constexpr uint16_t kControlWord = 42;
constexpr uint16_t kTarget = 43;
constexpr uint16_t kWorkSpeed = 14;
constexpr uint16_t kJogSpeed = 13;
constexpr uint16_t kStatusWord = 1;  // input register, both layouts
constexpr uint16_t kRunning = 1U << 6;
// The option bits of the control word: incremental jog (4), watchdog (8),
// axis torque (12), OUT 1 (13), auto brake / OUT 2 (14), OUT 3 (15).
constexpr uint16_t kOptionBits = 0xF110;

bool isControlWord(const Request& r) {
    return (r.function == 3 || r.function == 6) && r.start == kControlWord;
}

// One request as the drive received it, and whether its reply reached the
// window.
struct Exchange {
    Request request;
    bool answered = false;
};

// A window on a drive that answers at once from its registers, and carries
// out every request: the reply to the one numbered loseAt (counted from
// count()) is lost on its way back.
struct Window {
    explicit Window(const sim::SimOptions& options = {})
        : port(options), f({"ttyModel"}, &port, {}, &port.clock()) {
        f.form.FormCreate(1033);
        port.answer = [this](std::span<const uint8_t> request, uint32_t sentAt) {
            const std::vector<uint8_t> reply = sim::replyTo(port.model, request, 0);
            const bool lost = counting && static_cast<int>(log.size()) == loseAt;
            if (counting) log.push_back({testing::decodeRequest(request), !lost});
            if (lost) return std::vector<Arrival>{};
            return testing::arriving(sentAt + 1, reply);
        };
    }
    void connect() {
        f.form.connectionSearch().Button_enterCOMClick();
        ASSERT_EQ(f.form.navigation().currentPage(), page::main);
    }
    // From now on requests are numbered (0 first), and the one numbered
    // lose (-1: none) loses its reply.
    void count(int lose) {
        log.clear();
        loseAt = lose;
        counting = true;
    }
    void tick() { f.form.polling().Timer1Timer(); }
    MotionButtons& buttons() { return f.form.motionButtons(); }
    std::string alert() const {
        return f.view.visible(C::Label_motionAlert) ? f.view.text(C::Label_motionAlert) : "";
    }
    // The control-word writes whose echo came back.
    std::vector<uint16_t> confirmedWrites() const {
        std::vector<uint16_t> out;
        for (const Exchange& e : log)
            if (e.answered && e.request.function == 6 && e.request.start == kControlWord)
                out.push_back(e.request.countOrValue);
        return out;
    }

    ModelPort port;
    FormFixture f;
    bool counting = false;
    int loseAt = -1;
    std::vector<Exchange> log;
};

struct MotionCase {
    const char* what;
    // Done before the command, with no reply lost.
    std::function<void(Window&)> before;
    std::function<void(Window&)> command;
    // A stopping command: delivered, and how its delivery shows on the drive.
    // Otherwise null: a failure is said ("<name> not confirmed by the drive").
    std::function<bool(const Window&)> delivered;
    const char* name;
    // Only the last this many control-word requests are the command's own
    // (START's target entry commits the target first); 0: all of them.
    std::size_t ownRequests;
    const char* pendingText;
};

bool anyWord(const Window& w, const std::function<bool(uint16_t)>& test) {
    for (uint16_t word : w.confirmedWrites())
        if (test(word)) return true;
    return false;
}

std::vector<MotionCase> motionCases() {
    return {
        {"jog release", [](Window& w) { w.buttons().Button_jogIncMouseDown(); },
         [](Window& w) { w.buttons().Button_jogIncMouseUp(); },
         [](const Window& w) {
             return (w.port.holding(kControlWord) & 0x0003) == 0 &&
                    anyWord(w, [](uint16_t word) { return (word & 0x0003) == 0; });
         },
         nullptr, 0, "Jog release not confirmed by the drive, retrying"},
        {"STOP", nullptr, [](Window& w) { w.buttons().Button_stopMouseDown(); },
         [](const Window& w) {
             return anyWord(w, [](uint16_t word) { return (word & 0x0004) == 0; });
         },
         nullptr, 0, "STOP not confirmed by the drive, retrying"},
        {"EMERGENCY", nullptr, [](Window& w) { w.buttons().Button_emergencyMouseDown(); },
         [](const Window& w) {
             return (w.port.holding(kControlWord) & 0x0080) == 0 &&
                    anyWord(w, [](uint16_t word) { return (word & 0x0080) == 0; });
         },
         nullptr, 0, "EMERGENCY not confirmed by the drive, retrying"},
        {"jog press", nullptr, [](Window& w) { w.buttons().Button_jogDecMouseDown(); }, nullptr,
         "JOG -", 0, nullptr},
        {"START",
         [](Window& w) {
             w.tick();  // the position: 0
             w.f.view.setText(C::Edit_target, "900");
         },
         [](Window& w) { w.buttons().Button_startClick(); }, nullptr, "START", 4, nullptr},
        {"RESET", nullptr, [](Window& w) { w.buttons().Button_resetClick(); }, nullptr, "RESET", 0,
         nullptr},
        {"PRESET", nullptr, [](Window& w) { w.buttons().Button_PresetClick(); }, nullptr, "PRESET",
         0, nullptr},
    };
}

// Each motion command with the reply to each of its control-word requests
// lost (the drive carried the request out): a stopping command that was not
// confirmed is said in red on the main page and at the head of the status
// line, is the first thing every following tick sends, and is confirmed by
// the drive within a few ticks, after which nothing is said; any other
// command says that the drive did not confirm it.
TEST(LostReply, EachMotionCommandIsDeliveredLaterOrReported) {
    for (const MotionCase& c : motionCases()) {
        SCOPED_TRACE(c.what);
        // Which requests are the command's own: a run where nothing is lost.
        std::vector<int> own;
        {
            Window w;
            w.connect();
            w.port.setHolding(kControlWord, 0x0084);
            if (c.before) c.before(w);
            w.count(-1);
            c.command(w);
            for (std::size_t i = 0; i < w.log.size(); ++i)
                if (isControlWord(w.log[i].request)) own.push_back(static_cast<int>(i));
            if (c.ownRequests != 0 && own.size() > c.ownRequests)
                own.erase(own.begin(), own.end() - static_cast<std::ptrdiff_t>(c.ownRequests));
            ASSERT_FALSE(own.empty());
            EXPECT_EQ(w.alert(), "") << "nothing lost, nothing to say";
            if (c.delivered) {
                EXPECT_TRUE(c.delivered(w));
            }
        }
        for (int lose : own) {
            SCOPED_TRACE("the reply to request " + std::to_string(lose) + " lost");
            Window w;
            w.connect();
            w.port.setHolding(kControlWord, 0x0084);
            if (c.before) c.before(w);
            w.count(lose);
            c.command(w);
            ASSERT_FALSE(w.log[static_cast<std::size_t>(lose)].answered);
            if (!c.delivered) {
                EXPECT_EQ(w.alert(), std::string(c.name) + " not confirmed by the drive");
                EXPECT_EQ(w.f.view.text(C::Label_linkStatus)
                              .rfind(std::string(c.name) + " not confirmed by the drive · ", 0),
                          0u)
                    << w.f.view.text(C::Label_linkStatus);
                EXPECT_EQ(w.f.view.fill(C::Label_motionAlert), ui::colour::red);
                continue;
            }
            if (w.f.form.motionCommands().pending() != 0) {
                EXPECT_EQ(w.alert(), c.pendingText);
                EXPECT_EQ(w.f.view.fill(C::Label_motionAlert), ui::colour::red);
                EXPECT_EQ(w.f.view.text(C::Label_linkStatus).rfind(c.pendingText, 0), 0u)
                    << w.f.view.text(C::Label_linkStatus);
                // The next tick sends it before it reads anything.
                const std::size_t before = w.log.size();
                w.tick();
                ASSERT_GT(w.log.size(), before);
                EXPECT_EQ(w.log[before].request, (Request{3, kControlWord, 1}));
            }
            for (int t = 0; t < 3 && w.f.form.motionCommands().pending() != 0; ++t) w.tick();
            EXPECT_EQ(w.f.form.motionCommands().pending(), 0);
            EXPECT_TRUE(c.delivered(w));
            w.tick();
            EXPECT_EQ(w.alert(), "");
            EXPECT_EQ(w.f.view.text(C::Label_linkStatus).find("not confirmed"), std::string::npos);
        }
    }
}

// The reported STOP case: the read of the first read-modify-write is lost,
// so nothing is written; the second write of the pulse is not sent (it would
// only put bit 2 back high), and the tick sends the whole pulse.
TEST(LostReply, AStopWhoseReadWasLostWritesNoBitBackAndIsSentWholeByTheTick) {
    Window w;
    w.connect();
    w.port.setHolding(kControlWord, 0x00C4);  // a move started: bit 6 high
    w.count(0);
    w.buttons().Button_stopMouseDown();
    EXPECT_TRUE(w.confirmedWrites().empty());
    EXPECT_EQ(w.log.size(), 1u) << "a write followed a read that was lost";
    w.tick();
    const std::vector<uint16_t> words = w.confirmedWrites();
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0] & 0x0004, 0);  // the stop
    EXPECT_EQ(words[1] & 0x0004, 0x0004);
    EXPECT_EQ(w.f.form.motionCommands().pending(), 0);
}

// EMERGENCY then RESET, and each other motion button, as the first command
// of a fresh connection: every word written carries the option bits the
// drive holds, whatever they are.
TEST(OptionBits, TheFirstCommandOfAConnectionWritesBackTheDrivesOptions) {
    using Press = std::function<void(MotionButtons&)>;
    struct Button {
        const char* what;
        std::vector<Press> presses;
    };
    const std::vector<Button> buttons = {
        {"EMERGENCY then RESET",
         {[](MotionButtons& b) { b.Button_emergencyMouseDown(); },
          [](MotionButtons& b) { b.Button_resetClick(); }}},
        {"STOP", {[](MotionButtons& b) { b.Button_stopMouseDown(); }}},
        {"JOG + and its release",
         {[](MotionButtons& b) { b.Button_jogIncMouseDown(); },
          [](MotionButtons& b) { b.Button_jogIncMouseUp(); }}},
        {"JOG -", {[](MotionButtons& b) { b.Button_jogDecMouseDown(); }}},
        {"START", {[](MotionButtons& b) { b.Button_startClick(); }}},
        {"PRESET", {[](MotionButtons& b) { b.Button_PresetClick(); }}},
        {"RESET", {[](MotionButtons& b) { b.Button_resetClick(); }}},
    };
    struct Drive {
        const char* what;
        int profile;
        uint16_t word;
    };
    const Drive drives[] = {
        {"layout 1, axis torque held, brake enabled, nothing else", 1, 0x0084},
        {"layout 1, torque released, brake disabled, OUT 1, watchdog, incremental", 1, 0x7194},
        {"layout 1, torque released only", 1, 0x1084},
        {"layout 0, OUT 1..3 on, torque active", 0, 0xF084},
        {"layout 0, nothing set", 0, 0x0084},
    };
    for (const Drive& d : drives) {
        for (const Button& b : buttons) {
            SCOPED_TRACE(std::string(d.what) + ": " + b.what);
            sim::SimOptions options;
            options.profile = d.profile;
            if (d.profile == 0) options.idWord = 0x2000;  // model 0, no fieldbus
            Window w(options);
            w.port.setHolding(kControlWord, d.word);
            w.connect();
            w.f.view.setText(C::Edit_target, "900");
            w.count(-1);
            for (const Press& press : b.presses) press(w.buttons());
            const std::vector<uint16_t> words = w.confirmedWrites();
            ASSERT_FALSE(words.empty());
            for (uint16_t word : words)
                EXPECT_EQ(word & kOptionBits, d.word & kOptionBits) << std::hex << word;
        }
    }
    // The issue's own case on layout 1: the words of EMERGENCY then RESET
    // are the drive's own word with only bits 7 and 3 changing.
    Window w;
    w.port.setHolding(kControlWord, 0x0084);
    w.connect();
    w.count(-1);
    w.buttons().Button_emergencyMouseDown();
    w.buttons().Button_resetClick();
    EXPECT_EQ(w.confirmedWrites(), (std::vector<uint16_t>{0x0084, 0x0004, 0x0004, 0x008C, 0x0084}));
}

// ------------------------------------------------------------------ the line

// A window on the simulated drive at 9600 baud with the line's own delay.
struct LineWindow {
    explicit LineWindow(sim::SimOptions options = {}) {
        options.lineDelay = true;
        drive = &f.startDrive(options);
        f.form.FormCreate(1033);
        const testing::Deadline deadline(30s, "connecting");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    void tick() {
        const testing::Deadline deadline(10s, "a polling tick");
        f.form.polling().Timer1Timer();
    }
    bool running() const { return (drive->input(kStatusWord).value_or(0) & kRunning) != 0; }
    int32_t position() const {
        const uint32_t hi = drive->input(2).value_or(0);
        const uint32_t lo = drive->input(3).value_or(0);
        return static_cast<int32_t>(hi << 16 | lo);
    }
    // Ticks (50 ms apart, as Timer1) until done or the time is up.
    bool tickUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            tick();
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    const drive::MotionCommands& commands() { return f.form.motionCommands(); }

    FormFixture f;
    sim::SimulatedDrive* drive = nullptr;
};

// STOP during a move, at real line timing, with one reply lost (a reply that
// comes too late, a reply with a bad CRC), at the read or at the write of the
// stopping read-modify-write: the axis stops short of the target, and the
// window says so until the drive confirms.
TEST(LostReplyOnTheLine, AStopDuringAMoveStopsTheAxis) {
    struct Case {
        const char* what;
        int after;  // the lost reply: 0 the read, 1 the write of the stop
        sim::Fault fault;
    };
    const Case cases[] = {
        {"read late", 0, sim::Fault::LateOnce},
        {"write late", 1, sim::Fault::LateOnce},
        {"read with a bad CRC", 0, sim::Fault::BadCrcLow},
        {"write with a bad CRC", 1, sim::Fault::BadCrcLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions options;
        options.lateByMs = 300;  // past the reply window and the drain after it
        LineWindow w(options);
        ASSERT_EQ(w.f.form.navigation().currentPage(), page::main);
        ASSERT_TRUE(w.drive->setHolding(kWorkSpeed, 2000));
        // Far, but inside the drive's software limits (preset ± 1000000).
        ASSERT_TRUE(w.drive->setHolding(kTarget, 1));  // 65536 + 34464 = 100000
        ASSERT_TRUE(w.drive->setHolding(kTarget + 1, 34464));
        w.f.view.setText(C::Edit_target, "100000");
        w.tick();
        w.f.form.motionButtons().Button_startClick();
        ASSERT_TRUE(w.tickUntil([&] { return w.running(); }, 5s));

        w.drive->setFaultsOnce(c.after, sim::faultBit(c.fault));
        w.f.form.motionButtons().Button_stopMouseDown();
        EXPECT_NE(w.commands().pending(), 0);
        EXPECT_EQ(w.f.view.text(C::Label_motionAlert), "STOP not confirmed by the drive, retrying");
        EXPECT_TRUE(w.f.view.visible(C::Label_motionAlert));
        ASSERT_TRUE(w.tickUntil([&] { return w.commands().pending() == 0; }, 5s));
        EXPECT_TRUE(w.tickUntil([&] { return !w.running(); }, 10s));
        EXPECT_LT(w.position(), 100000);
        EXPECT_FALSE(w.f.view.visible(C::Label_motionAlert));
    }
}

// A jog released while the adapter is unplugged: the release cannot be sent,
// stays pending (said in red), and is the first write once the drive is back,
// before any other; the axis stops.
TEST(LostReplyOnTheLine, AJogReleasedDuringAnUnplugIsDeliveredWhenTheDriveIsBack) {
    const testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    sim::SimOptions options;
    options.linkPath = dir / "port";
    options.replugMs = 60000;  // back at replug()
    LineWindow w(options);
    ASSERT_EQ(w.f.form.navigation().currentPage(), page::main);
    ASSERT_TRUE(w.drive->setHolding(kJogSpeed, 300));
    w.tick();
    w.f.form.motionButtons().Button_jogIncMouseDown();
    ASSERT_TRUE(w.tickUntil([&] { return w.running(); }, 5s));

    // Pulled out after the next reply: the tick finds the drive lost.
    w.drive->unplugAfterReplies(1);
    ASSERT_TRUE(w.tickUntil([&] { return w.f.form.poll().commLost; }, 5s));
    ASSERT_TRUE(w.drive->unplugged());
    w.f.form.motionButtons().Button_jogIncMouseUp();
    EXPECT_EQ(w.f.view.text(C::Label_motionAlert),
              "Jog release not confirmed by the drive, retrying");
    for (int t = 0; t < 3; ++t) w.tick();
    EXPECT_NE(w.commands().pending(), 0);
    EXPECT_EQ((w.drive->holding(kControlWord).value_or(0) & 0x0001), 1) << "still jogging";

    w.drive->clearTraffic();
    w.drive->replug();
    ASSERT_TRUE(w.tickUntil([&] { return !w.f.form.poll().commLost; }, 10s));
    EXPECT_EQ(w.commands().pending(), 0);
    EXPECT_EQ(w.drive->holding(kControlWord).value_or(0xFFFF) & 0x0003, 0);
    // The release was the first write to the drive that came back.
    for (const sim::LoggedRequest& r : w.drive->traffic()) {
        if (r.function != 6 && r.function != 16) continue;
        EXPECT_EQ(r.start, kControlWord);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.values[0] & 0x0003, 0);
        break;
    }
    EXPECT_TRUE(w.tickUntil([&] { return !w.running(); }, 10s));
    w.tick();
    EXPECT_FALSE(w.f.view.visible(C::Label_motionAlert));
    w.drive->stop();
}

}  // namespace
}  // namespace selvane::form
