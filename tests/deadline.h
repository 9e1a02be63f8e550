#pragma once
// A scope that must be left in time. A test of something that used to hang
// (a freeze of the window logic) runs under one: when the scope is still open
// at the deadline, the test program says what hung and ends at once with a
// failure, instead of waiting for CTest's time-out.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace selvane::testing {

class Deadline {
public:
    Deadline(std::chrono::milliseconds limit, std::string what)
        : what_(std::move(what)), watcher_([this, limit] { watch(limit); }) {}
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            left_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    void watch(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, limit, [this] { return left_; })) return;
        std::fprintf(stderr, "\nDEADLINE PASSED after %lld ms: %s (it hangs)\n",
                     static_cast<long long>(limit.count()), what_.c_str());
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool left_ = false;
    std::thread watcher_;
};

}  // namespace selvane::testing
