#include "common/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

namespace selvane {
namespace {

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

// The file a path names after its symbolic links, as the system follows them
// (at most 40, its own limit); a link to nothing names the file it would
// create. nullopt with errno ELOOP for a loop.
std::optional<std::filesystem::path> followLinks(std::filesystem::path path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) return std::nullopt;
        const std::filesystem::path next(std::string(buf, static_cast<std::size_t>(n)));
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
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
        name = (folder.empty() ? std::filesystem::path(leaf) : folder / leaf).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Syncs the folder's entries (the rename). A file system that cannot sync a
// folder says EINVAL: there is nothing more to do there.
bool syncFolder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    Descriptor fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

ReplaceOutcome failedAt(ReplaceOutcome out, ReplaceOutcome::Step step, int error) {
    out.ok = false;
    out.step = step;
    out.systemError = error;
    return out;
}

SmallFileRead readFailure(SmallFileRead::Failure failure, int error) {
    SmallFileRead out;
    out.failure = failure;
    out.systemError = error;
    return out;
}

SmallFileRead::Kind kindOf(mode_t mode) {
    using K = SmallFileRead::Kind;
    if (S_ISREG(mode)) return K::Regular;
    if (S_ISDIR(mode)) return K::Folder;
    if (S_ISFIFO(mode)) return K::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return K::Device;
    if (S_ISSOCK(mode)) return K::Socket;
    return K::Other;
}

SmallFileRead notRegular(mode_t mode) {
    SmallFileRead out;
    out.failure = SmallFileRead::Failure::NotRegularFile;
    out.kind = kindOf(mode);
    return out;
}

SmallFileRead tooLarge(uint64_t size) {
    SmallFileRead out;
    out.failure = SmallFileRead::Failure::TooLarge;
    out.size = size;
    return out;
}

}  // namespace

ReplaceOutcome replaceFileContents(const std::string& path, const std::string& bytes) {
    using Step = ReplaceOutcome::Step;
    ReplaceOutcome out;
    out.target = path;
    if (std::filesystem::path(path).filename().empty())
        return failedAt(out, Step::NoFileName, EISDIR);
    const auto followed = followLinks(path);
    if (!followed) return failedAt(out, Step::FollowLink, errno);
    const std::filesystem::path target = *followed;
    out.target = target.string();
    if (target.filename().empty()) return failedAt(out, Step::NoFileName, EISDIR);

    std::string temporary;
    Descriptor fd(createTemporary(target, temporary));
    if (fd.get() < 0) return failedAt(out, Step::Create, errno);

    // An existing file keeps its permissions.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd.get(), old.st_mode & 07777);

    std::optional<Step> step;
    if (!writeAll(fd.get(), bytes))
        step = Step::Write;
    else if (::fsync(fd.get()) != 0)
        step = Step::Sync;
    else if (!fd.close())
        step = Step::Write;
    else if (::rename(temporary.c_str(), target.c_str()) != 0)
        step = Step::Replace;
    if (step) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failedAt(out, *step, error);
    }
    if (!syncFolder(target.parent_path())) return failedAt(out, Step::SyncFolder, errno);
    out.ok = true;
    return out;
}

std::string describeReplace(const ReplaceOutcome& o) {
    using Step = ReplaceOutcome::Step;
    const std::string reason = " (" + std::string(std::strerror(o.systemError)) + ")";
    switch (o.step) {
        case Step::None: return {};
        case Step::NoFileName: return "the path names a folder, not a file";
        case Step::FollowLink: return "the symbolic link cannot be followed" + reason;
        case Step::Create: return "a new file cannot be made in its folder" + reason;
        case Step::Write: return "the file could not be written" + reason;
        case Step::Sync: return "the file could not be synced to the disk" + reason;
        case Step::Replace: return "the old file could not be replaced" + reason;
        case Step::SyncFolder:
            return "the file was replaced, but its folder could not be synced to the disk" + reason;
    }
    return {};
}

namespace {

// Reads a regular file: whole when it is at most maxBytes long, otherwise
// refused as too large, or (wholeOnly false) its first maxBytes bytes.
SmallFileRead readRegularFile(const std::string& path, uint64_t maxBytes, bool wholeOnly) {
    using F = SmallFileRead::Failure;
    // Only a regular file is opened: opening a named pipe waits for a writer
    // and a device may never end. What was opened is checked once more (the
    // path may have been replaced in between); the open itself does not wait.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
        if (wholeOnly && static_cast<uint64_t>(st.st_size) > maxBytes)
            return tooLarge(static_cast<uint64_t>(st.st_size));
    }
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return readFailure(F::CannotOpen, errno);
    if (::fstat(fd.get(), &st) != 0) return readFailure(F::CannotRead, errno);
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);

    // Never more than the limit, even of a file that grows while it is read
    // (one byte more tells a whole read that the file is too large).
    SmallFileRead out;
    out.bytes.resize(static_cast<std::size_t>(maxBytes) + (wholeOnly ? 1 : 0));
    std::size_t got = 0;
    while (got < out.bytes.size()) {
        const ssize_t n = ::read(fd.get(), out.bytes.data() + got, out.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return readFailure(F::CannotRead, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) return tooLarge(got);
    out.bytes.resize(got);
    out.size = got;
    out.ok = true;
    return out;
}

}  // namespace

SmallFileRead readSmallFile(const std::string& path, uint64_t maxBytes) {
    return readRegularFile(path, maxBytes, true);
}

SmallFileRead readFileStart(const std::string& path, uint64_t maxBytes) {
    return readRegularFile(path, maxBytes, false);
}

std::string describeRead(const SmallFileRead& r, uint64_t maxBytes) {
    using F = SmallFileRead::Failure;
    using K = SmallFileRead::Kind;
    switch (r.failure) {
        case F::None: return {};
        case F::CannotOpen:
            return "cannot be opened (" + std::string(std::strerror(r.systemError)) + ")";
        case F::CannotRead:
            return "cannot be read (" + std::string(std::strerror(r.systemError)) + ")";
        case F::TooLarge:
            return "is larger than " + std::to_string(maxBytes) + " bytes" +
                   (r.size > maxBytes ? " (" + std::to_string(r.size) + " or more)" : "");
        case F::NotRegularFile: break;
    }
    switch (r.kind) {
        case K::Folder: return "is a folder, not a file";
        case K::Pipe: return "is a named pipe, not a file";
        case K::Device: return "is a device, not a file";
        case K::Socket: return "is a socket, not a file";
        case K::Regular:
        case K::Other: break;
    }
    return "is not a regular file";
}

}  // namespace selvane
