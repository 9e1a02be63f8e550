#include "schedule/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

namespace selvane::schedule {
namespace {

std::string systemError(int error) { return std::strerror(error); }

// Closes a descriptor at the end of the scope unless it was closed already.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false (errno set) when the close reported an error, which
    // for a written file can be the first sign of a failed write.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside the target, with a name nobody else uses: the target's
// name behind a dot, the process id and a random number.
int createTemporary(const std::filesystem::path& target, std::string& name) {
    static std::atomic<unsigned> sequence{0};
    std::random_device random;
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string leaf = "." + target.filename().string() + "." +
                                 std::to_string(::getpid()) + "-" + std::to_string(sequence++) +
                                 "-" + std::to_string(random()) + ".tmp";
        name = (folder / leaf).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

FileOutcome failed(const std::string& path, const char* what, int error) {
    return {false, "The schedule could not be saved to " + path + ": " + what + " (" +
                       systemError(error) + ")."};
}

}  // namespace

std::string LastScheduleFile::folder() const {
    return std::filesystem::path(path_).parent_path().string();
}

FileOutcome replaceFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path target(path);
    if (target.filename().empty()) return failed(path, "no file name", EISDIR);

    std::string temporary;
    Descriptor fd(createTemporary(target, temporary));
    if (fd.get() < 0) return failed(path, "cannot create a file in its folder", errno);

    // An existing file keeps its permissions.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd.get(), old.st_mode & 07777);

    const char* step = nullptr;
    if (!writeAll(fd.get(), bytes))
        step = "writing failed";
    else if (::fsync(fd.get()) != 0)
        step = "writing to the disk failed";
    else if (!fd.close())
        step = "writing failed";
    else if (::rename(temporary.c_str(), path.c_str()) != 0)
        step = "cannot replace the file";
    if (step != nullptr) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failed(path, step, error);
    }
    return {true, {}};
}

FileOutcome saveSchedule(const std::string& path, const ScheduleEditor& editor) {
    return replaceFile(path, formatSchedule(editor));
}

FileOutcome loadSchedule(const std::string& path, ScheduleEditor& editor, ScheduleReader& reader) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return {false, "The file " + path + " could not be opened (" + systemError(errno) + ")."};

    // A well-formed schedule ends within its first 400 bytes; what follows
    // "END" is never looked at, so a large file is not read whole.
    std::string bytes(4096, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return {false, "The file " + path + " could not be read (" + systemError(errno) + ")."};
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);

    editor.ClearSchedule();
    const ReadOutcome read = reader.read(bytes);
    if (!read.values)
        return {false,
                "The file " + path + " is not a schedule file (" + read.problem.message() + ")."};
    editor.load(*read.values);
    return {true, {}};
}

}  // namespace selvane::schedule
