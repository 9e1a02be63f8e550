#include "params/page_reads.h"

namespace selvane::params {
namespace {

using K = PageRead::Kind;
PageRead p(Param param) { return {K::parameter, param}; }
PageRead s(K kind) { return {kind, Param::target}; }

}  // namespace

std::vector<PageRead> pageReads(int pageCode) {
    switch (pageCode) {
        case 3:
            return {p(Param::pulsePerRev),   p(Param::preset),       p(Param::acceleration),
                    p(Param::deceleration),  s(K::countDir),         p(Param::deltaSpacePos),
                    p(Param::deltaSpaceNeg), p(Param::workSpeed),    p(Param::jogSpeed),
                    s(K::incrementalJog),    p(Param::jogStepLenght)};
        case 4:
            return {p(Param::maxFollErr), p(Param::posWin),        p(Param::posWinTime),
                    p(Param::kpPosLoop),  p(Param::kiPosLoop),     p(Param::maxCurr),
                    p(Param::startTorq),  p(Param::startTorqTime), p(Param::kpCurrLoop),
                    p(Param::kiCurrLoop), s(K::watchdog),          s(K::autoBrake),
                    s(K::axisTorque)};
        case 8: return {s(K::outputs)};
        default:
            return {p(Param::pulsePerRev), p(Param::preset), p(Param::deltaSpacePos),
                    p(Param::deltaSpaceNeg)};
    }
}

}  // namespace selvane::params
