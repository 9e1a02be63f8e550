#include "form/port_listing.h"

namespace selvane::form {

const std::vector<serial::PortInfo>& PortListCache::ports() {
    const auto now = clock_();
    if (scans_ == 0 || now - listedAt_ >= maxAge_) {
        ports_ = scan_();
        listedAt_ = now;
        ++scans_;
    }
    return ports_;
}

std::string portDetail(const serial::PortInfo& port) {
    std::vector<std::string> parts;
    const std::string devPrefix = "/dev/";
    const bool ownName =
        port.device.empty() || port.name == port.device || devPrefix + port.name == port.device;
    if (!ownName) {
        const std::size_t slash = port.device.rfind('/');
        parts.push_back(slash == std::string::npos ? port.device : port.device.substr(slash + 1));
    }
    if (!port.description.empty()) parts.push_back(port.description);
    if (!port.serialNumber.empty()) parts.push_back(port.serialNumber);
    std::string detail;
    for (const std::string& part : parts) detail += (detail.empty() ? "" : " · ") + part;
    return detail;
}

}  // namespace selvane::form
