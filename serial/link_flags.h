#pragma once
// How the users of the one serial link take turns.
//
// linkBusy is the link lock: whoever owns the link for one Modbus transaction
// (and the copying of its reply), or one read-modify-write of a register, holds
// it. The interface thread and the schedule runner both take it, so taking it
// is one atomic test-and-set. pollingHeld and pollTickActive are the hand-over
// between the polling timer and the schedule runner.
//
// The lock is only ever taken through a LinkGuard, which releases it when it
// goes out of scope, so no path can leave it set.
//
// Waiting for the link on the interface thread processes the interface's
// pending events, so the window stays alive while the runner talks to the
// drive. The reverse must never happen: events are never processed while the
// link is held, or a handler delivered inside that event processing would wait
// for a lock its own caller holds and the window would freeze for good. A
// thread that asks for the link it already holds lower on its stack therefore
// gets an empty guard at once instead of waiting for itself.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

namespace selvane::serial {

class LinkFlags;

// Ownership of the link, released by the destructor or earlier by release().
// An empty guard (false) means the link was not taken and nothing may be sent.
class [[nodiscard]] LinkGuard {
public:
    LinkGuard() = default;
    LinkGuard(LinkGuard&& other) noexcept : flags_(std::exchange(other.flags_, nullptr)) {}
    LinkGuard& operator=(LinkGuard&& other) noexcept;
    LinkGuard(const LinkGuard&) = delete;
    LinkGuard& operator=(const LinkGuard&) = delete;
    ~LinkGuard() { release(); }

    explicit operator bool() const { return flags_ != nullptr; }
    // Gives the link back before the end of the scope; idempotent.
    void release();

private:
    friend class LinkFlags;
    explicit LinkGuard(LinkFlags* flags) : flags_(flags) {}
    LinkFlags* flags_ = nullptr;
};

class LinkFlags {
public:
    std::atomic<int32_t> linkBusy{0};
    std::atomic<uint8_t> pollingHeld{0};
    std::atomic<uint8_t> pollTickActive{0};

    // The window supplies "let the interface process its pending events" and
    // names its thread; a waiter on that thread keeps the interface alive.
    void setInterfaceThread(std::thread::id id, std::function<void()> processEvents);

    // Takes the link, waiting while another thread holds it. Empty when the
    // calling thread already holds it, or once the link is shut down (also
    // when that happens during the wait).
    LinkGuard acquire();
    // Takes the link only if it is free (and not shut down).
    LinkGuard tryAcquire();

    // True while the calling thread holds the link.
    bool heldByThisThread() const;

    // From now on nobody takes the link: waiters give up and every later
    // acquire returns an empty guard. Used when the window closes.
    void shutDown() { shutDown_.store(true); }
    bool isShutDown() const { return shutDown_.load(); }

    // Sets pollingHeld as asked; when setting it, waits until no polling tick
    // is working.
    void holdPolling(bool hold);

    // One step of a wait: processes interface events on the interface thread
    // (never while this thread holds the link), then sleeps 1 ms.
    void waitStep();

private:
    friend class LinkGuard;
    bool take();
    void give();

    std::thread::id interfaceThread_{};
    std::function<void()> processEvents_;
    std::atomic<std::thread::id> owner_{};
    std::atomic<bool> shutDown_{false};
};

}  // namespace selvane::serial
