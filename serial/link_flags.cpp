#include "serial/link_flags.h"

#include <chrono>

namespace selvane::serial {

void LinkFlags::setInterfaceThread(std::thread::id id, std::function<void()> processEvents) {
    interfaceThread_ = id;
    processEvents_ = std::move(processEvents);
}

void LinkFlags::waitStep() {
    if (processEvents_ && std::this_thread::get_id() == interfaceThread_) processEvents_();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool LinkFlags::tryAcquireLink() { return linkBusy.exchange(1, std::memory_order_acquire) == 0; }

void LinkFlags::acquireLink() {
    while (!tryAcquireLink()) waitStep();
}

void LinkFlags::releaseLink() { linkBusy.store(0, std::memory_order_release); }

void LinkFlags::holdPolling(bool hold) {
    pollingHeld.store(hold ? 1 : 0);
    if (!hold) return;
    while (pollTickActive.load() != 0) waitStep();
}

}  // namespace selvane::serial
