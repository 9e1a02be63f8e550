#pragma once
#include <cstdint>

namespace selvane::testing {

// Sets the terminal to any rate in bits per second, also one the terminal
// interface has no name for (250000), the way a program that talked to
// another device before may leave a USB adapter.
bool setAnySpeed(int fd, uint32_t rate);

}  // namespace selvane::testing
