#pragma once
// The result of every operation that talks to the port or the drive: a 32-bit
// code, 0 for success. The serial port operations report error bits that a
// setter ORs together, a Modbus transaction adds fixed amounts, the drive
// layer has a few negative codes of its own (below); every layer passes the
// codes of the layers under it on unchanged, so one number tells what went
// wrong, and one describer (modbus/result_text.h) says it in words.
//
// The type is [[nodiscard]]: a call whose result is dropped does not compile
// (under -Werror), through virtual functions and std::function alike. A call
// that may rightly drop one says why at the call, with (void).
//
// A Result converts to and from its code implicitly, so the additive codes
// and the comparisons with 0 and with named codes work as on the integer.
#include <cstdint>
#include <string>

namespace selvane {

class [[nodiscard]] Result {
public:
    constexpr Result() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): codes are results.
    constexpr Result(int32_t code) : code_(code) {}
    // NOLINTNEXTLINE(google-explicit-constructor)
    constexpr operator int32_t() const { return code_; }

    constexpr int32_t code() const { return code_; }
    constexpr bool ok() const { return code_ == 0; }

private:
    int32_t code_ = 0;
};

// The codes of the layers above the transaction: none of them sent anything.
namespace code {
// The port is not open.
inline constexpr int32_t portNotOpen = -1;
// The link could not be taken: this thread already holds it lower on its
// stack, or the window is closing.
inline constexpr int32_t linkUnavailable = -2;
// Every read of the identification succeeded, but the drive reports a gear
// ratio (layout 0) or a gear code (layout 1) that its model does not have.
inline constexpr int32_t gearRatioUnknown = -3;
// The identification word read once more after the layout was chosen was not
// the one the choice was made on (or could not be read again), twice over:
// an answer may have been a late reply to an earlier request.
inline constexpr int32_t identityUnconfirmed = -4;
}  // namespace code

// The code as a 32-bit number in hexadecimal, as messages show it: "0x200C000",
// "0xFFFFFFFF" for -1 (never sign-extended to 64 bits).
std::string hexCode(int32_t code);

}  // namespace selvane
