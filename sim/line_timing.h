#pragma once
// The time bytes take on a real serial line, for a simulated drive that wants
// the master to see what a real line costs. Kept apart from the drive's model:
// it belongs to the line, whatever the drive does.
#include <chrono>
#include <cstdint>

namespace selvane::sim {

// Bits of one character on the line: start, 8 data, parity (or a second stop
// bit), stop.
constexpr uint32_t kBitsPerCharacter = 11;

// The time of one character at the baud rate: 1145.8 us at 9600.
constexpr std::chrono::nanoseconds characterTime(uint32_t baud) {
    return std::chrono::nanoseconds(uint64_t{kBitsPerCharacter} * 1'000'000'000 / baud);
}

}  // namespace selvane::sim
