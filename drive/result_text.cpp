#include "drive/result_text.h"

#include "drive/results.h"

namespace selvane::drive {

std::string describeDriveResult(int32_t result, const modbus::ResultDetail& detail) {
    switch (result) {
        case linkUnavailable:
            return "the link is taken by an operation of this program or the program is closing; "
                   "nothing sent";
        case gearRatioUnknown: return "the drive's gear ratio is not one its model has";
        default: return modbus::describeResult(result, detail);
    }
}

}  // namespace selvane::drive
