#pragma once
#include <cstdint>
#include <string>

namespace selvane::drive {

// Says in words what a result of the drive layer means: its own codes
// (drive/results.h) by name, every other value as the transaction's result.
std::string describeDriveResult(int32_t result);

}  // namespace selvane::drive
