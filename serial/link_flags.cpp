#include "serial/link_flags.h"

#include <chrono>

namespace selvane::serial {

LinkGuard& LinkGuard::operator=(LinkGuard&& other) noexcept {
    if (this != &other) {
        release();
        flags_ = std::exchange(other.flags_, nullptr);
    }
    return *this;
}

void LinkGuard::release() {
    if (flags_ != nullptr) std::exchange(flags_, nullptr)->give();
}

void LinkFlags::setInterfaceThread(std::thread::id id, std::function<void()> processEvents) {
    interfaceThread_ = id;
    processEvents_ = std::move(processEvents);
}

bool LinkFlags::heldByThisThread() const {
    return linkBusy.load(std::memory_order_acquire) != 0 &&
           owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void LinkFlags::waitStep() {
    if (processEvents_ && std::this_thread::get_id() == interfaceThread_ && !heldByThisThread())
        processEvents_();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool LinkFlags::take() {
    if (linkBusy.exchange(1, std::memory_order_acquire) != 0) return false;
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    return true;
}

void LinkFlags::give() {
    owner_.store(std::thread::id{}, std::memory_order_release);
    linkBusy.store(0, std::memory_order_release);
}

LinkGuard LinkFlags::tryAcquire() {
    if (isShutDown() || !take()) return {};
    return LinkGuard(this);
}

LinkGuard LinkFlags::acquire() {
    // Waiting for oneself would never end.
    if (heldByThisThread()) return {};
    while (!isShutDown()) {
        if (take()) {
            // Shut down while this thread was between the test and the take.
            if (isShutDown()) {
                give();
                return {};
            }
            return LinkGuard(this);
        }
        waitStep();
    }
    return {};
}

void LinkFlags::holdPolling(bool hold) {
    pollingHeld.store(hold ? 1 : 0);
    if (!hold) return;
    while (pollTickActive.load() != 0 && !isShutDown()) waitStep();
}

}  // namespace selvane::serial
