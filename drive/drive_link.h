#pragma once
// Register reads and writes in the one calling order every drive operation
// follows: the port must be open (else -1, nothing sent), the link lock is
// taken, the request filled from the register's slot, the transaction run, the
// value copied out of the reply, the lock released.
#include <atomic>
#include <cstdint>

#include "drive/register_map.h"
#include "drive/results.h"
#include "serial/serial_link.h"

namespace selvane::drive {

// How many transactions the link made: answered ones and the ones that sent
// a request but got no good reply. Calls that sent nothing (port closed, link
// unavailable) count as neither.
struct TransactionCounts {
    uint64_t good = 0;
    uint64_t failed = 0;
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

    // Reads a named register: function 3 for holding, 4 for input registers.
    // One register is unsigned 16-bit; a pair is a signed 32-bit value, high
    // word first. Takes the link for the one transaction.
    int32_t read(Reg r, int32_t& value);
    // Writes a named register: a pair with function 16 and the four bytes of
    // the value, one register with function 6 and its low 16 bits.
    int32_t write(Reg r, int32_t value);

    // The same under a link the caller holds (a read-modify-write, or several
    // transactions that belong together); the guard is the proof.
    int32_t read(const serial::LinkGuard& held, Reg r, int32_t& value);
    int32_t write(const serial::LinkGuard& held, Reg r, int32_t value);
    // A read at a fixed address.
    int32_t readAt(const serial::LinkGuard& held, uint8_t function, uint16_t start, uint16_t count,
                   int32_t& value);

    // The transactions made so far through this link, from any thread.
    TransactionCounts transactions() const { return {good_.load(), failed_.load()}; }

private:
    int32_t counted(int32_t transactionResult);

    serial::SerialLink& link_;
    std::atomic<uint64_t> good_{0};
    std::atomic<uint64_t> failed_{0};
};

}  // namespace selvane::drive
