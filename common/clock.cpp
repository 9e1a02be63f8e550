#include "common/clock.h"

#include <chrono>
#include <thread>

namespace selvane {

uint32_t nowMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

class SystemTickClock : public TickClock {
public:
    uint32_t nowMs() override { return selvane::nowMs(); }
    void sleepMs(uint32_t ms) override { selvane::sleepMs(ms); }
};

}  // namespace

TickClock& systemTickClock() {
    static SystemTickClock clock;
    return clock;
}

}  // namespace selvane
