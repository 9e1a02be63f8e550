#pragma once
// Register reads and writes in the one calling order every drive operation
// follows: the port must be open (else -1, nothing sent), the link lock is
// taken, the request filled from the register's slot, the transaction run, the
// value copied out of the reply, the lock released.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/result.h"
#include "drive/register_map.h"
#include "drive/results.h"
#include "modbus/traffic.h"
#include "serial/serial_link.h"

namespace selvane::drive {

// How many transactions the link made: answered ones and the ones that sent
// a request but got no good reply. Calls that sent nothing (port closed, link
// unavailable) count as neither.
struct TransactionCounts {
    uint64_t good = 0;
    uint64_t failed = 0;
};

// The link's one state, read by every page, the status line and the command
// line alike. A connection begins when a drive is identified and ends when
// its port is released on purpose; in between the drive is answering until a
// transaction gets no good reply, and lost from that moment until one does
// again, whichever page or thread made them.
enum class LinkState : uint8_t { NotConnected, Answering, Lost };

struct LinkHealth {
    LinkState state = LinkState::NotConnected;
    // While lost: when the first transaction of the loss failed, in
    // milliseconds since 1970-01-01T00:00:00Z.
    int64_t lostSinceMs = 0;
    // The transactions since the connection began.
    TransactionCounts counts;
};

class DriveLink {
public:
    explicit DriveLink(serial::SerialLink& link) : link_(link) {}

    serial::SerialLink& serial() { return link_; }
    serial::LinkFlags& flags() { return link_.flags(); }
    bool portOpen() { return link_.isOpen(serial::SerialLink::activePort); }
    // Takes the link lock (see LinkFlags::acquire).
    serial::LinkGuard acquire() { return flags().acquire(); }

    // Modbus slave address of every request, 1..247.
    uint8_t nodeId = 0;
    RegisterMap map;
    // Where each transaction made through this link is reported (a traffic
    // log); none by default. Set from any thread; the observer outlives its
    // setting.
    std::atomic<modbus::TrafficObserver*> traffic{nullptr};

    // Reads a named register: function 3 for holding, 4 for input registers.
    // One register is unsigned 16-bit; a pair is a signed 32-bit value, high
    // word first. Takes the link for the one transaction.
    Result read(Reg r, int32_t& value);
    // Writes a named register: a pair with function 16 and the four bytes of
    // the value, one register with function 6 and its low 16 bits.
    Result write(Reg r, int32_t value);

    // The same under a link the caller holds (a read-modify-write, or several
    // transactions that belong together); the guard is the proof.
    Result read(const serial::LinkGuard& held, Reg r, int32_t& value);
    Result write(const serial::LinkGuard& held, Reg r, int32_t value);
    // A read at a fixed address.
    Result readAt(const serial::LinkGuard& held, uint8_t function, uint16_t start, uint16_t count,
                  int32_t& value);

    // The transactions made so far through this link, from any thread.
    TransactionCounts transactions() const { return {good_.load(), failed_.load()}; }

    // A drive was identified: a connection begins, answering, unless one is
    // on (a drive found again after a loss continues it, and its counts).
    void connectionBegan();
    // The port was released on purpose: not connected.
    void connectionEnded();
    // The state now, from any thread.
    LinkHealth health() const;
    // The wall clock that dates a loss (milliseconds since the epoch);
    // empty: the machine's.
    std::function<int64_t()> wallClockMs;

private:
    Result counted(int32_t transactionResult);
    int64_t nowMs() const;

    mutable std::mutex stateLock_;
    LinkState state_ = LinkState::NotConnected;
    int64_t lostSinceMs_ = 0;
    TransactionCounts atStart_;

    serial::SerialLink& link_;
    std::atomic<uint64_t> good_{0};
    std::atomic<uint64_t> failed_{0};
};

}  // namespace selvane::drive
