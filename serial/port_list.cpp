#include "serial/port_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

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

}  // namespace selvane::serial
