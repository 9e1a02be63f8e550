#pragma once
#include <cstdint>
#include <string>

#include "modbus/result_text.h"

namespace selvane::drive {

// Says in words what a result of the drive layer means: its own codes
// (drive/results.h) by name, every other value as the transaction's result
// (with the detail of the port record: an exception's code, bytes unsent).
std::string describeDriveResult(int32_t result, const modbus::ResultDetail& detail = {});

}  // namespace selvane::drive
