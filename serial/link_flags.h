#pragma once
// How the users of the one serial link take turns.
//
// linkBusy is the link lock: whoever owns the link for one Modbus transaction
// (and the copying of its reply), or one read-modify-write of a register, holds
// it. The interface thread and the schedule runner both take it, so taking it
// is one atomic test-and-set. pollingHeld and pollTickActive are the hand-over
// between the polling timer and the schedule runner.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace selvane::serial {

class LinkFlags {
public:
    std::atomic<int32_t> linkBusy{0};
    std::atomic<uint8_t> pollingHeld{0};
    std::atomic<uint8_t> pollTickActive{0};

    // The window supplies "let the interface process its pending events" and
    // names its thread; a waiter on that thread keeps the interface alive.
    void setInterfaceThread(std::thread::id id, std::function<void()> processEvents);

    // Waits until the link is free, then takes it.
    void acquireLink();
    // Takes the link only if it is free.
    bool tryAcquireLink();
    void releaseLink();

    // Sets pollingHeld as asked; when setting it, waits until no polling tick
    // is working.
    void holdPolling(bool hold);

    // While waiting: processes interface events on the interface thread, then
    // sleeps 1 ms.
    void waitStep();

private:
    std::thread::id interfaceThread_{};
    std::function<void()> processEvents_;
};

}  // namespace selvane::serial
