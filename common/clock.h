#pragma once
#include <cstdint>

namespace selvane {

// Milliseconds on a monotonic clock (the counterpart of a tick counter).
uint32_t nowMs();
// Sleeps the calling thread for the given number of milliseconds.
void sleepMs(uint32_t ms);

// The same two operations as an object, so that code timed on the wire (the
// Modbus master) can be run on a virtual clock by a scripted port.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual uint32_t nowMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
};

// The monotonic clock of the machine; one instance for the whole program.
TickClock& systemTickClock();

}  // namespace selvane
