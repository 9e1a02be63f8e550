#pragma once
// Results of the drive layer. 0 is success; a transaction's own result
// (modbus/transaction.h) passes through unchanged; the negative values below
// are the drive layer's own (common/result.h), and none of them sent anything.
#include <cstdint>

#include "common/result.h"

namespace selvane::drive {

// The port is not open: nothing sent.
constexpr int32_t portNotOpen = code::portNotOpen;
// The link could not be taken: this thread already holds it lower on its
// stack, or the window is closing. Nothing was sent.
constexpr int32_t linkUnavailable = code::linkUnavailable;
// Every read of the identification succeeded, but the drive reports a gear
// ratio (layout 0) or a gear code (layout 1) that its model does not have.
constexpr int32_t gearRatioUnknown = code::gearRatioUnknown;
// The identification word did not read the same twice (common/result.h).
constexpr int32_t identityUnconfirmed = code::identityUnconfirmed;

}  // namespace selvane::drive
