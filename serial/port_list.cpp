#include "serial/port_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace selvane::serial {

std::vector<std::string> listSerialPorts() {
    std::vector<std::string> ports;
    const std::string sysTty = "/sys/class/tty/";
    DIR* dir = ::opendir(sysTty.c_str());
    if (dir == nullptr) return ports;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        // Virtual consoles and pseudo-terminals have no device behind them.
        if (::stat((sysTty + name + "/device").c_str(), &st) != 0) continue;
        if (name.rfind("ttyS", 0) == 0) {
            // A reserved 8250 port without a UART reports type 0.
            std::ifstream type(sysTty + name + "/type");
            int uart = 0;
            if (!(type >> uart) || uart == 0) continue;
        }
        ports.push_back("/dev/" + name);
    }
    ::closedir(dir);
    std::sort(ports.begin(), ports.end());
    return ports;
}

std::vector<DeviceLink> listDeviceLinks(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<DeviceLink> links;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        if (!it->is_symlink(linkError)) continue;
        // The link names its device relative to its own folder ("../../ttyUSB0").
        const fs::path device = fs::canonical(it->path(), linkError);
        if (linkError) continue;
        links.push_back({it->path().string(), device.string()});
    }
    std::sort(links.begin(), links.end(),
              [](const DeviceLink& a, const DeviceLink& b) { return a.link < b.link; });
    return links;
}

std::vector<PortInfo> withStableNames(const std::vector<PortInfo>& ports,
                                      const std::vector<DeviceLink>& links) {
    std::vector<PortInfo> out;
    out.reserve(ports.size() + links.size());
    for (const PortInfo& port : ports) {
        out.push_back(port);
        for (const DeviceLink& l : links)
            if (!port.device.empty() && l.device == port.device)
                out.push_back({l.link, port.device, port.description, port.serialNumber});
    }
    return out;
}

}  // namespace selvane::serial
