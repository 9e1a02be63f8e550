// A run on its own thread over the real link to the simulated drive, with
// polling ticks on the test's thread competing for the link: the run ends by
// itself or by stop-and-join (as when the window closes) with its stop
// pulses on the wire, and no thread is left running.
#include "schedule/schedule_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "schedule_link_fixture.h"

namespace selvane::schedule {
namespace {

using Clock = std::chrono::steady_clock;
using testing::controlWordRegister;
using testing::statusWordRegister;
using testing::targetHighRegister;
using testing::targetLowRegister;

// Forwards to the real operations and notes the stop pulses and the thread
// they ran on.
class RecordingDrive final : public ScheduleDrive {
public:
    explicit RecordingDrive(ScheduleDrive& real) : real_(real) {}

    Result WriteTarget(int32_t t) override {
        noteThread();
        return real_.WriteTarget(t);
    }
    Result SetStartBit(bool on) override { return real_.SetStartBit(on); }
    Result SetStopBit(bool on) override {
        const int32_t r = real_.SetStopBit(on);
        std::lock_guard<std::mutex> lock(mutex_);
        if (on) {
            pulseBegan_ = Clock::now();
        } else {
            pulses_.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pulseBegan_)
                    .count());
        }
        return r;
    }
    StatusRead ReadTargetReached() override { return real_.ReadTargetReached(); }
    Result ReadAlarmWord(uint16_t& word) override { return real_.ReadAlarmWord(word); }

    std::vector<long> pulses() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pulses_;
    }
    std::string threadName() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threadName_;
    }
    int threadNice() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threadNice_;
    }

private:
    void noteThread() {
        char name[16] = {};
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        std::lock_guard<std::mutex> lock(mutex_);
        threadName_ = name;
        threadNice_ = nice;
    }

    ScheduleDrive& real_;
    std::mutex mutex_;
    Clock::time_point pulseBegan_;
    std::vector<long> pulses_;
    std::string threadName_;
    int threadNice_ = -100;
};

class ScheduleThreadTest : public testing::ScheduleLinkFixture {
protected:
    // Polling ticks as the window's timer makes them, every 50 ms on this
    // thread, until `done` is true or the deadline passes.
    int pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        serial::LinkFlags& flags = link.flags();
        int worked = 0;
        const auto deadline = Clock::now() + limit;
        while (!done() && Clock::now() < deadline) {
            flags.pollTickActive.store(1);
            if (flags.pollingHeld.load() == 0 && flags.linkBusy.load() == 0) {
                const serial::LinkGuard held = flags.acquire();
                int32_t position = 0;
                if (drive.read(held, drive::Reg::position, position) == 0) ++worked;
            }
            flags.pollTickActive.store(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return worked;
    }

    std::vector<DisplayStep> posted() {
        std::lock_guard<std::mutex> lock(postMutex);
        return steps;
    }
    bool ended() {
        const auto s = posted();
        return !s.empty() && s.back().kind == DisplayStep::Kind::EndScheduleRun;
    }

    RecordingDrive recording{ops};
    SystemSleeper sleeper;
    LinkPollingHold polling{link.flags()};
    StopRequest stop;
    std::mutex postMutex;
    std::vector<DisplayStep> steps;
    RunServices services{recording, sleeper, polling, stop, [this](const DisplayStep& d) {
                             std::lock_guard<std::mutex> lock(postMutex);
                             steps.push_back(d);
                         }};
};

TEST_F(ScheduleThreadTest, SingleRunReachesBothStepsAndEndsByItself) {
    ASSERT_TRUE(sim->setInput(statusWordRegister, 0x0100));  // target reached
    ASSERT_TRUE(sim->setHolding(controlWordRegister, 0x0004));
    ScheduleSnapshot s;
    s.count = 2;
    s.target = {1000, -2000};
    stop.arm();
    ScheduleThread thread;
    ASSERT_TRUE(thread.start(s, services));
    EXPECT_FALSE(thread.start(s, services));  // one run at a time
    pollUntil([this] { return ended(); }, std::chrono::seconds(10));
    thread.join();
    EXPECT_FALSE(thread.running());

    using K = DisplayStep::Kind;
    const std::vector<DisplayStep> expected = {
        {K::ShowRunTarget, 1000},  {K::MarkStep, 0},          {K::ShowStepProgress, 0},
        {K::ShowStepProgress, -1}, {K::ShowRunTarget, -2000}, {K::MarkStep, 1},
        {K::ShowStepProgress, 0},  {K::ShowStepProgress, -1}, {K::EndScheduleRun, 0},
    };
    EXPECT_EQ(posted(), expected);
    EXPECT_EQ(sim->holding(targetHighRegister), 0xFFFF);
    EXPECT_EQ(sim->holding(targetLowRegister), 0xF830);
    EXPECT_EQ(sim->holding(controlWordRegister), 0x0004);  // start pulsed off, never stopped
    EXPECT_TRUE(recording.pulses().empty());

    EXPECT_EQ(recording.threadName(), "ScheduleThread");
    const int ownNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    EXPECT_GT(recording.threadNice(), std::min(ownNice, 18));
}

TEST_F(ScheduleThreadTest, StopAndJoinEndsALoopRunWithItsStopPulses) {
    struct Case {
        const char* what;
        uint16_t status;
        std::size_t pulses;
    };
    // Reached: stopped during the one-second dwell, one pulse. Never
    // reached: stopped while waiting for arrival, two pulses.
    const Case cases[] = {{"during a dwell", 0x0100, 1}, {"while moving", 0x0000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim->setInput(statusWordRegister, c.status));
        ASSERT_TRUE(sim->setHolding(controlWordRegister, 0x0004));
        steps.clear();
        const std::size_t pulsesBefore = recording.pulses().size();
        ScheduleSnapshot s;
        s.loop = true;
        s.count = 2;
        s.target = {300, 600};
        s.wait = {1, 1};
        stop.arm();
        {
            ScheduleThread thread;
            ASSERT_TRUE(thread.start(s, services));
            // Let the run get going: the first target written, a while of polling.
            pollUntil([this] { return sim->holding(targetLowRegister) == 300; },
                      std::chrono::seconds(5));
            pollUntil([] { return false; }, std::chrono::milliseconds(400));
            thread.stopAndJoin();
            EXPECT_FALSE(thread.running());
        }
        EXPECT_TRUE(ended());
        const std::vector<long> pulses = recording.pulses();
        ASSERT_EQ(pulses.size() - pulsesBefore, c.pulses);
        for (std::size_t i = pulsesBefore; i < pulses.size(); ++i) EXPECT_GE(pulses[i], 50);
        // Released after the pulses, the start bit clear.
        EXPECT_EQ(sim->holding(controlWordRegister), 0x0004);
        EXPECT_EQ(link.flags().pollingHeld.load(), 0);
        EXPECT_EQ(link.flags().linkBusy.load(), 0);
        // The interface holds the link at once: nothing else is using it.
        EXPECT_TRUE(link.flags().tryAcquire());
    }
}

}  // namespace
}  // namespace selvane::schedule
