#include "params/parameter_cache.h"

namespace selvane::params {

int32_t ParameterCache::value(Param p) const { return const_cast<ParameterCache*>(this)->value(p); }

int32_t& ParameterCache::value(Param p) {
    switch (p) {
        case Param::target: return target;
        case Param::pulsePerRev: return pulsePerRev;
        case Param::preset: return preset;
        case Param::jogStepLenght: return jogStepLenght;
        case Param::limitPos: return limitPos;
        case Param::limitNeg: return limitNeg;
        case Param::deltaSpacePos: return deltaSpacePos;
        case Param::deltaSpaceNeg: return deltaSpaceNeg;
        case Param::workSpeed: return workSpeed;
        case Param::jogSpeed: return jogSpeed;
        case Param::acceleration: return acceleration;
        case Param::deceleration: return deceleration;
        case Param::maxFollErr: return maxFollErr;
        case Param::posWinTime: return posWinTime;
        case Param::posWin: return posWin;
        case Param::kpPosLoop: return kpPosLoop;
        case Param::kiPosLoop: return kiPosLoop;
        case Param::startTorqTime: return startTorqTime;
        case Param::startTorq: return startTorq;
        case Param::maxCurr: return maxCurr;
        case Param::kpCurrLoop: return kpCurrLoop;
        case Param::kiCurrLoop: return kiCurrLoop;
    }
    return target;  // not reached: every row is listed
}

void storeRead(ParameterCache& cache, Param p, int32_t value) {
    cache.value(p) = value;
    if (p == Param::deltaSpacePos) cache.limitPos = limitPosFrom(cache.preset, value);
    if (p == Param::deltaSpaceNeg) cache.limitNeg = limitNegFrom(cache.preset, value);
}

std::optional<int32_t> registerValue(std::span<const uint8_t> data, uint8_t count) {
    if (count == 2) {
        if (data.size() < 4) return std::nullopt;
        const uint32_t v = (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) |
                           (uint32_t{data[2]} << 8) | uint32_t{data[3]};
        return static_cast<int32_t>(v);
    }
    if (data.size() < 2) return std::nullopt;
    return static_cast<int32_t>(data[0]) * 256 + data[1];
}

std::string decimalText(int32_t value) { return std::to_string(value); }

}  // namespace selvane::params
