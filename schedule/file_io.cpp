#include "schedule/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

#include "i18n/messages.h"

namespace selvane::schedule {
namespace {

std::string reasonOf(int error) { return std::strerror(error); }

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

using Failure = FileOutcome::Failure;
using SaveStep = FileOutcome::SaveStep;

// A failed outcome with its English sentence.
FileOutcome failure(FileOutcome out) {
    out.ok = false;
    out.message = out.describe(i18n::Language::English);
    return out;
}

FileOutcome failed(const std::string& path, SaveStep step, int error) {
    FileOutcome out;
    out.failure = Failure::NotSaved;
    out.path = path;
    out.saveStep = step;
    out.systemError = error;
    return failure(std::move(out));
}

FileOutcome notRead(Failure kind, const std::string& path, int error) {
    FileOutcome out;
    out.failure = kind;
    out.path = path;
    out.systemError = error;
    return failure(std::move(out));
}

i18n::Message saveStepMessage(SaveStep step) {
    switch (step) {
        case SaveStep::NoFileName: return i18n::Message::saveNoFileName;
        case SaveStep::Create: return i18n::Message::saveCannotCreate;
        case SaveStep::Write: return i18n::Message::saveWriteFailed;
        case SaveStep::Sync: return i18n::Message::saveSyncFailed;
        case SaveStep::Replace: break;
    }
    return i18n::Message::saveCannotReplace;
}

}  // namespace

std::string FileOutcome::describe(i18n::Language language) const {
    using i18n::Message;
    switch (failure) {
        case Failure::None: return {};
        case Failure::CannotOpen:
            return i18n::message(language, Message::scheduleFileNotOpened,
                                 {path, reasonOf(systemError)});
        case Failure::CannotRead:
            return i18n::message(language, Message::scheduleFileNotRead,
                                 {path, reasonOf(systemError)});
        case Failure::Malformed:
            return i18n::message(language, Message::scheduleFileMalformed,
                                 {path, problem.message(language)});
        case Failure::NotSaved: break;
    }
    return i18n::message(
        language, Message::scheduleNotSaved,
        {path, i18n::message(language, saveStepMessage(saveStep)), reasonOf(systemError)});
}

std::string LastScheduleFile::folder() const {
    return std::filesystem::path(path_).parent_path().string();
}

FileOutcome replaceFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path target(path);
    if (target.filename().empty()) return failed(path, SaveStep::NoFileName, EISDIR);

    std::string temporary;
    Descriptor fd(createTemporary(target, temporary));
    if (fd.get() < 0) return failed(path, SaveStep::Create, errno);

    // An existing file keeps its permissions.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd.get(), old.st_mode & 07777);

    std::optional<SaveStep> step;
    if (!writeAll(fd.get(), bytes))
        step = SaveStep::Write;
    else if (::fsync(fd.get()) != 0)
        step = SaveStep::Sync;
    else if (!fd.close())
        step = SaveStep::Write;
    else if (::rename(temporary.c_str(), path.c_str()) != 0)
        step = SaveStep::Replace;
    if (step) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failed(path, *step, error);
    }
    FileOutcome done;
    done.ok = true;
    done.path = path;
    return done;
}

FileOutcome saveSchedule(const std::string& path, const ScheduleEditor& editor) {
    return replaceFile(path, formatSchedule(editor));
}

FileOutcome loadSchedule(const std::string& path, ScheduleEditor& editor, ScheduleReader& reader) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return notRead(Failure::CannotOpen, path, errno);

    // A well-formed schedule ends within its first 400 bytes; what follows
    // "END" is never looked at, so a large file is not read whole.
    std::string bytes(4096, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return notRead(Failure::CannotRead, path, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);

    editor.ClearSchedule();
    const ReadOutcome read = reader.read(bytes);
    if (!read.values) {
        FileOutcome out;
        out.failure = Failure::Malformed;
        out.path = path;
        out.problem = read.problem;
        return failure(std::move(out));
    }
    editor.load(*read.values);
    FileOutcome done;
    done.ok = true;
    done.path = path;
    return done;
}

}  // namespace selvane::schedule
