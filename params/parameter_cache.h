#pragma once
// The values last read successfully from the drive, one per parameter, and
// the two software limits derived from the delta spaces. All zero until the
// first read; a failed read never changes a value. The entry rules, the target
// window and the schedule check compute with these; the fields only show them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "params/int32_arith.h"
#include "params/parameter_table.h"

namespace selvane::params {

struct ParameterCache {
    int32_t target = 0;
    int32_t pulsePerRev = 0;
    int32_t preset = 0;
    int32_t jogStepLenght = 0;
    int32_t deltaSpacePos = 0;
    int32_t deltaSpaceNeg = 0;
    int32_t workSpeed = 0;
    int32_t jogSpeed = 0;
    int32_t acceleration = 0;
    int32_t deceleration = 0;
    int32_t maxFollErr = 0;
    int32_t posWinTime = 0;
    int32_t posWin = 0;
    int32_t kpPosLoop = 0;
    int32_t kiPosLoop = 0;
    int32_t startTorqTime = 0;
    int32_t startTorq = 0;
    int32_t maxCurr = 0;
    int32_t kpCurrLoop = 0;
    int32_t kiCurrLoop = 0;
    // Software limits: preset + positive delta space, preset − negative delta
    // space, each computed when its delta space is read.
    int32_t limitPos = 0;
    int32_t limitNeg = 0;

    // The member of a row (limitPos / limitNeg for the limit switches).
    int32_t value(Param p) const;
    int32_t& value(Param p);

    friend bool operator==(const ParameterCache&, const ParameterCache&) = default;
};

// The drive keeps the limit switches as distances from the preset. The value
// written to a delta space for a limit typed as a position: |limit − preset|.
constexpr int32_t deltaForLimit(int32_t limit, int32_t preset) {
    return abs32(sub32(limit, preset));
}
constexpr int32_t limitPosFrom(int32_t preset, int32_t deltaSpacePos) {
    return add32(preset, deltaSpacePos);
}
constexpr int32_t limitNegFrom(int32_t preset, int32_t deltaSpaceNeg) {
    return sub32(preset, deltaSpaceNeg);
}

// Stores a value read from the drive into its row; a delta space also sets
// its software limit from the preset cached at this moment.
void storeRead(ParameterCache& cache, Param p, int32_t value);

// The value carried by a read reply's data (the bytes after the byte count,
// high byte first): one register is unsigned 16-bit (byte 0 × 256 + byte 1),
// two registers are signed 32-bit (bytes 0..3, most significant first). Any
// count other than 2 is taken as one register, as the max following error is
// by the count of its slot. Nothing when the data is too short.
std::optional<int32_t> registerValue(std::span<const uint8_t> data, uint8_t count);

// The text of a value in a field: decimal, a minus sign when negative, no
// leading zeros, blanks or grouping.
std::string decimalText(int32_t value);

// What a field shows after its read failed: space, dash, space, dash, space,
// dash, space.
inline constexpr const char* failedReadText = " - - - ";

}  // namespace selvane::params
