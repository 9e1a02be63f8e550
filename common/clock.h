#pragma once
#include <cstdint>

namespace selvane {

// Milliseconds on a monotonic clock (the counterpart of a tick counter).
uint32_t nowMs();
// Sleeps the calling thread for the given number of milliseconds.
void sleepMs(uint32_t ms);

}  // namespace selvane
