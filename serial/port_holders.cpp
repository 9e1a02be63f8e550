#include "serial/port_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

namespace selvane::serial {
namespace {

// Linux numbers the pseudo-terminal slaves with majors 136..143 and opens
// their masters through /dev/ptmx (5, 2).
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
const dev_t kPtmx = makedev(5, 2);

std::optional<unsigned> ptyIndexOf(dev_t device) {
    const unsigned maj = major(device);
    if (maj < kPtySlaveMajorFirst || maj > kPtySlaveMajorLast) return std::nullopt;
    return (maj - kPtySlaveMajorFirst) * 256 + minor(device);
}

// The terminal index a /dev/ptmx descriptor stands for ("tty-index:" in its
// fdinfo), or nullopt.
std::optional<unsigned> masterIndexOf(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    std::string line;
    while (std::getline(in, line)) {
        constexpr std::string_view key = "tty-index:";
        if (line.rfind(key, 0) != 0) continue;
        try {
            return static_cast<unsigned>(std::stoul(line.substr(key.size())));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string programName(const std::string& procDir) {
    std::ifstream in(procDir + "/comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? "?" : name;
}

bool allDigits(const char* s) {
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

}  // namespace

std::vector<PortHolder> processesHolding(const std::string& devicePath, bool includeThisProcess) {
    std::vector<PortHolder> holders;
    struct stat target {};
    if (::stat(devicePath.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return holders;
    const std::optional<unsigned> ptyIndex = ptyIndexOf(target.st_rdev);
    const int self = static_cast<int>(::getpid());

    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return holders;
    while (const dirent* entry = ::readdir(proc)) {
        if (!allDigits(entry->d_name)) continue;
        const int pid = std::stoi(entry->d_name);
        if (pid == self && !includeThisProcess) continue;
        const std::string dir = std::string("/proc/") + entry->d_name;
        DIR* fds = ::opendir((dir + "/fd").c_str());
        if (fds == nullptr) continue;  // gone, or another user's
        bool holds = false;
        bool farEnd = false;
        while (const dirent* fd = ::readdir(fds)) {
            if (!allDigits(fd->d_name)) continue;
            struct stat st {};
            if (::stat((dir + "/fd/" + fd->d_name).c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
                continue;
            if (st.st_rdev == target.st_rdev) holds = true;
            if (ptyIndex && st.st_rdev == kPtmx &&
                masterIndexOf(dir + "/fdinfo/" + fd->d_name) == ptyIndex)
                farEnd = true;
        }
        ::closedir(fds);
        if (holds && !farEnd) holders.push_back({pid, programName(dir)});
    }
    ::closedir(proc);
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

}  // namespace selvane::serial
