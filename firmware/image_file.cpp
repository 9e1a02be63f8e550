#include "firmware/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace selvane::firmware {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

LoadedImage loadImage(const std::string& path) {
    LoadedImage loaded;
    // Non-blocking, so that a FIFO or a device named by mistake cannot hang
    // the tool; only a regular file is an image.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return loaded;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return loaded;
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > maxImageBytes) {
        loaded.status = LoadedImage::Status::Ok;
        loaded.scan.fileSize = size;
        loaded.scan.problems.push_back({ProblemKind::TooLarge, size});
        return loaded;
    }
    loaded.bytes.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(file.get(), loaded.bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // A file that shrank or failed while being read is not the file that was
    // chosen: nothing of it is sent.
    if (got != size) {
        loaded.bytes.clear();
        return loaded;
    }
    loaded.status = LoadedImage::Status::Ok;
    loaded.scan = scanImage(loaded.bytes);
    return loaded;
}

}  // namespace selvane::firmware
