#pragma once
// 32-bit signed arithmetic as the drive and the entry rules do it: sums,
// differences and products wrap around in two's complement instead of being
// undefined, and division rounds toward zero.
//
// Where wrapping can happen: the model constants alone never overflow (the
// largest product, 4096 × 65536 for the preset span, is 2^28). The cached
// values can, because they are whatever the drive reports: pulses per
// revolution up to 65535 (the entry rule allows at most 4096), a preset and
// delta spaces anywhere in the 32-bit range. With them three results can leave
// the 32-bit range:
//   - the limit-switch span revRange × P: 65536 × P for model 4 once P ≥ 32768;
//   - the limit-switch bounds and the target window, C ± span, for a preset C
//     near either end of the range;
//   - the software limits preset ± delta space.
// The half-range products of the delta-space rule and the target window stay
// inside it (32767 × 65535 and 32768 × 65535 are both below 2^31 − 1). These
// helpers give exactly the wrapped 32-bit result in every case.
#include <cstdint>

namespace selvane::params {

constexpr int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t neg32(int32_t a) { return sub32(0, a); }
// |a|; |INT32_MIN| wraps to itself.
constexpr int32_t abs32(int32_t a) { return a < 0 ? neg32(a) : a; }
// Rounds toward zero. The divisors of the rules are positive model constants;
// INT32_MIN / -1 (the one quotient outside the range) wraps to INT32_MIN and a
// zero divisor gives 0 instead of trapping.
constexpr int32_t div32(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return neg32(a);
    return a / b;
}

}  // namespace selvane::params
