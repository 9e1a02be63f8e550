#include "serial/port_claim.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "serial/port_list.h"

namespace selvane::serial {
namespace {

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A pid in the convention's text form: ten characters, right-aligned, and a
// newline ("      4242\n").
std::string pidText(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

// The pid a lock file names, or 0 when it names none. Besides the text form,
// old programs wrote the pid as a binary int.
pid_t pidIn(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text && value > 0 && value <= INT_MAX) return static_cast<pid_t>(value);
    if (n == static_cast<ssize_t>(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        if (binary > 0) return binary;
    }
    return 0;
}

bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

std::string programName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? "?" : name;
}

// True when fd is the file the path names now (not one removed and made anew).
bool sameFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// One name claimed: its lock file, kept open with its advisory lock; fd -1
// when the name is held without a file (no folder this user may write in).
struct HeldName {
    std::string path;
    int fd = -1;
};

void release(const HeldName& held) {
    if (held.fd < 0) return;
    // Removed only while it is still ours.
    if (sameFile(held.fd, held.path)) ::unlink(held.path.c_str());
    ::close(held.fd);
}

enum class Look { Held, Stale, Gone };

// Examines the lock file that stands in the way: held by a live program (named
// in failure), stale (removed, when this user may), or gone meanwhile.
Look examine(const std::string& path, OpenFailure& failure, bool& removable) {
    removable = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? Look::Gone : Look::Held;
    const pid_t pid = pidIn(fd);
    // Another copy of this tool keeps the file locked while it holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        failure.holders.clear();
        if (pid > 0) failure.holders.push_back({static_cast<int>(pid), programName(pid)});
        return Look::Held;
    }
    // No lock: a program that only writes the file (minicom, picocom) holds
    // it while its pid lives. This process holds no claim it could find here.
    if (pid != ::getpid() && alive(pid)) {
        ::close(fd);
        failure.holders = {{static_cast<int>(pid), programName(pid)}};
        return Look::Held;
    }
    // Stale. Removed only while it is the file examined and locked here, so
    // that a claim made meanwhile by another program is never removed.
    Look look = Look::Stale;
    if (sameFile(fd, path)) {
        if (::unlink(path.c_str()) != 0) removable = errno == ENOENT;
    } else {
        look = Look::Gone;
    }
    ::close(fd);
    return look;
}

std::atomic<unsigned> fileCounter{0};

// Claims one name; nullopt when a live program holds it (named in failure).
std::optional<HeldName> claimName(const std::string& folder, const std::string& name,
                                  OpenFailure& failure) {
    const std::string path = folder + "/" + name;
    const HeldName withoutFile{path, -1};
    const std::string content = pidText(::getpid());
    // A few rounds: a stale file removed, or a holder that let go meanwhile.
    for (int round = 0; round < 4; ++round) {
        const std::string own = folder + "/LTMP." + std::to_string(::getpid()) + "." +
                                std::to_string(fileCounter.fetch_add(1));
        const int fd = ::open(own.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // No lock folder this user may write in: the convention cannot be kept.
        if (fd < 0) return withoutFile;
        const bool written =
            ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const int linked = written ? ::link(own.c_str(), path.c_str()) : -1;
        const int linkError = errno;
        ::unlink(own.c_str());
        if (linked == 0) return HeldName{path, fd};
        ::close(fd);
        if (!written || linkError != EEXIST) return withoutFile;
        bool removable = true;
        switch (examine(path, failure, removable)) {
            case Look::Held: return std::nullopt;
            case Look::Stale:
                // A stale file of another user in the sticky folder stays: no
                // one holds the device, but the file cannot be ours.
                if (!removable) return withoutFile;
                break;
            case Look::Gone: break;
        }
    }
    failure.holders.clear();
    return std::nullopt;
}

class LockFileClaim : public DeviceClaim {
public:
    explicit LockFileClaim(std::string folder) : folder_(std::move(folder)) {}
    ~LockFileClaim() override {
        for (const auto& [name, held] : held_) release(held);
    }
    LockFileClaim(const LockFileClaim&) = delete;
    LockFileClaim& operator=(const LockFileClaim&) = delete;

    bool moveTo(const std::string& devicePath, OpenFailure& failure) override {
        failure = {};
        const std::vector<std::string> names = lockFileNamesFor(devicePath);
        if (names.empty()) {
            failure.reason = OpenReason::NoSuchDevice;
            failure.systemError = errno;
            failure.existingPorts = listSerialPorts();
            return false;
        }
        std::map<std::string, HeldName> taken;
        for (const std::string& name : names) {
            if (held_.count(name) != 0) continue;
            std::optional<HeldName> held = claimName(folder_, name, failure);
            if (!held) {
                for (const auto& [n, h] : taken) release(h);
                failure.reason = OpenReason::ExclusiveLock;
                return false;
            }
            taken.emplace(name, *held);
        }
        for (auto it = held_.begin(); it != held_.end();) {
            if (std::find(names.begin(), names.end(), it->first) != names.end()) {
                ++it;
                continue;
            }
            release(it->second);
            it = held_.erase(it);
        }
        held_.merge(taken);
        return true;
    }

private:
    std::string folder_;
    std::map<std::string, HeldName> held_;
};

}  // namespace

std::string systemLockFolder() {
    struct stat st {};
    if (::stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode)) return "/run/lock";
    return "/var/lock";
}

std::vector<std::string> lockFileNamesFor(const std::string& devicePath) {
    char* resolved = ::realpath(devicePath.c_str(), nullptr);
    if (resolved == nullptr) return {};
    const std::string device = baseName(resolved);
    std::free(resolved);
    std::vector<std::string> names = {"LCK.." + device};
    // A symlink of the system's (udev's /dev/serial/by-id/..., a rule's own
    // name) is a name no other device has; one elsewhere (a test bench's
    // link in a folder of its own) may share its file name with others.
    struct stat st {};
    const std::string given = baseName(devicePath);
    if (devicePath.rfind("/dev/", 0) == 0 && ::lstat(devicePath.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode) && given != device)
        names.push_back("LCK.." + given);
    return names;
}

std::unique_ptr<DeviceClaim> claimDevice(const std::string& devicePath,
                                         const std::string& lockFolder, OpenFailure& failure) {
    auto claim = std::make_unique<LockFileClaim>(lockFolder);
    if (!claim->moveTo(devicePath, failure)) return nullptr;
    return claim;
}

}  // namespace selvane::serial
