#pragma once
// What the read-back of a page reads after the target and the serial-control
// register, in this order: the parameters and selectors of parameter pages 3,
// 4 and 8; for any other page the four values the target window needs.
#include <cstdint>
#include <vector>

#include "params/parameter_table.h"

namespace selvane::params {

// One read-back of a page: a parameter, or one of the selector read-backs
// (the outputs OUT 1..3 are read together).
struct PageRead {
    enum class Kind : uint8_t {
        parameter,
        countDir,
        incrementalJog,
        watchdog,
        autoBrake,
        axisTorque,
        outputs,
    };
    Kind kind = Kind::parameter;
    Param param = Param::target;  // for Kind::parameter

    friend bool operator==(const PageRead&, const PageRead&) = default;
};

std::vector<PageRead> pageReads(int pageCode);

}  // namespace selvane::params
