#include "schedule/schedule_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace selvane::schedule {
namespace {

// Thread names hold at most 15 characters.
constexpr const char* threadName = "ScheduleThread";
// How much nicer than the thread that starts it (the interface thread) the
// run is: enough to yield to it, not so much that a busy machine starves the
// pulses.
constexpr int niceStep = 5;

// Lowers the calling thread's priority by niceStep from `baseNice`; failure
// is ignored, the run works the same.
void lowerPriority(int baseNice) {
    const int wanted = std::min(baseNice + niceStep, 19);
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), wanted);
}

}  // namespace

bool ScheduleThread::start(const ScheduleSnapshot& snapshot, RunServices services) {
    if (running_.load()) return false;
    if (thread_.joinable()) thread_.join();

    errno = 0;
    int baseNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (baseNice == -1 && errno != 0) baseNice = 0;

    stop_ = &services.stop;
    outcome_ = RunEnd{};
    running_.store(true);
    thread_ = std::thread([this, snapshot, services, baseNice]() mutable {
        (void)::pthread_setname_np(::pthread_self(), threadName);
        lowerPriority(baseNice);
        outcome_ = runSchedule(snapshot, services);
        running_.store(false);
    });
    return true;
}

void ScheduleThread::join() {
    if (thread_.joinable()) thread_.join();
}

void ScheduleThread::stopAndJoin() {
    if (running_.load() && stop_ != nullptr) stop_->press();
    join();
}

}  // namespace selvane::schedule
