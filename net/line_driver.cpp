#include "net/line_driver.h"

namespace selvane::net {

std::unique_ptr<serial::DeviceClaim> LineDriver::claim(const std::string& devicePath,
                                                       serial::OpenFailure& failure) {
    // A connection is this program's alone as it stands: there is no device
    // to claim beside it.
    if (isNetworkName(devicePath)) return network_.claim(devicePath, failure);
    return serial_.claim(devicePath, failure);
}

serial::Handle LineDriver::open(const std::string& devicePath, serial::OpenFailure& failure) {
    if (isNetworkName(devicePath)) return network_.open(devicePath, failure);
    return serial_.open(devicePath, failure);
}

}  // namespace selvane::net
