#pragma once
#include <cstdint>
#include <string>

namespace selvane::modbus {

// Says in words what a transaction result means, e.g. for 0x200C000
// "no reply or a short reply (fewer bytes than expected)". Since the amounts
// of a result are distinct bits, every phase that went wrong is named.
std::string describeResult(int32_t result);

}  // namespace selvane::modbus
