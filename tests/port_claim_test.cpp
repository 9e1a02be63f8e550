// The claim on a serial port by the system's convention for serial ports (the
// lock files of minicom and picocom), and the port record that keeps it from
// the first open to the last close, across a lost line's close and reopen.
// The cases use a lock folder of their own; the ones with the tool's own
// programs (cli_claim_test.cpp) use the system's.
#include "serial/port_claim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "serial/posix_port_driver.h"
#include "serial/serial_link.h"
#include "test_files.h"

namespace selvane::serial {
namespace {

namespace fs = std::filesystem;
using testing::PtyPair;
constexpr int port = SerialLink::activePort;

// A lock folder of the test's own, removed with everything in it.
class LockFolder {
public:
    std::string path() const { return dir_.path().string(); }
    fs::path file(const std::string& name) const { return dir_.path() / name; }
    // The files in it (a claim leaves nothing but its lock files behind).
    std::vector<std::string> files() const {
        std::vector<std::string> out = dir_.entries();
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    testing::TempFolder dir_;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

std::string thisProgram() {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

// A process that lives, named as asked, until the object is dropped, as a
// terminal program holding a port does.
class Sleeper {
public:
    explicit Sleeper(const char* name) {
        int release[2];
        int ready[2];
        if (::pipe2(release, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, name);
            ::close(release[1]);
            (void)!::write(ready[1], "r", 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(release[0]);
        ::close(ready[1]);
        release_ = release[1];
        // Named by the time it says it is ready.
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
    }
    ~Sleeper() { end(); }
    // Ends the process and waits for it: its pid is then dead.
    void end() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

std::string pidLine(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

TEST(LockFileNames, TheDeviceItselfAndNoTestBenchLink) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const std::vector<std::string> own = {"LCK.." + baseName(pty.slavePath())};
    EXPECT_EQ(lockFileNamesFor(pty.slavePath()), own);
    // A link outside /dev names the device it leads to.
    LockFolder links;
    const fs::path link = links.file("drive");
    fs::create_symlink(pty.slavePath(), link);
    EXPECT_EQ(lockFileNamesFor(link.string()), own);
    // Nothing there: no name.
    fs::remove(link);
    fs::create_symlink("/dev/pts/no-such-terminal", link);
    EXPECT_TRUE(lockFileNamesFor(link.string()).empty());
    EXPECT_TRUE(lockFileNamesFor("/dev/ttyNoSuchPort99").empty());
}

// The file by the convention: ten characters of pid and a newline, readable by
// all, there exactly while the claim is held.
TEST(PortClaim, TheConventionsFileIsThereWhileTheClaimIsHeld) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LockFolder folder;
    const std::string name = "LCK.." + baseName(pty.slavePath());
    OpenFailure failure;
    std::unique_ptr<DeviceClaim> claim = claimDevice(pty.slavePath(), folder.path(), failure);
    ASSERT_TRUE(claim);
    EXPECT_EQ(folder.files(), std::vector<std::string>{name});
    EXPECT_EQ(readFile(folder.file(name)), pidLine(::getpid()));
    struct stat st {};
    ASSERT_EQ(::stat(folder.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Another claim, even in this process, is refused and names the holder.
    OpenFailure refused;
    EXPECT_FALSE(claimDevice(pty.slavePath(), folder.path(), refused));
    EXPECT_EQ(refused.reason, OpenReason::ExclusiveLock);
    EXPECT_EQ(refused.holders, (std::vector<PortHolder>{{::getpid(), thisProgram()}}));

    claim.reset();
    EXPECT_TRUE(folder.files().empty());
    EXPECT_TRUE(claimDevice(pty.slavePath(), folder.path(), failure));
}

// A file another program wrote (minicom, picocom) holds the port while its pid
// lives; once the pid is dead the file is stale and the port free.
TEST(PortClaim, AnotherProgramsFileHoldsWhileItsProgramLives) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LockFolder folder;
    const fs::path file = folder.file("LCK.." + baseName(pty.slavePath()));
    Sleeper terminal("picocom");
    ASSERT_GT(terminal.pid(), 0);
    std::ofstream(file) << pidLine(terminal.pid());

    OpenFailure failure;
    EXPECT_FALSE(claimDevice(pty.slavePath(), folder.path(), failure));
    EXPECT_EQ(failure.reason, OpenReason::ExclusiveLock);
    EXPECT_EQ(failure.holders, (std::vector<PortHolder>{{terminal.pid(), "picocom"}}));
    EXPECT_EQ(readFile(file), pidLine(terminal.pid()));  // left alone

    terminal.end();
    std::unique_ptr<DeviceClaim> claim = claimDevice(pty.slavePath(), folder.path(), failure);
    ASSERT_TRUE(claim);
    EXPECT_EQ(readFile(file), pidLine(::getpid()));
    // Only the file, no half-made one beside it.
    EXPECT_EQ(folder.files().size(), 1u);
}

// Where no lock file can be made, the port is still claimed (the open's own
// lock keeps others out while it is open).
TEST(PortClaim, NoFolderToWriteInStillClaims) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    OpenFailure failure;
    EXPECT_TRUE(claimDevice(pty.slavePath(), "/nonexistent-lock-folder", failure));
    EXPECT_FALSE(claimDevice("/dev/ttyNoSuchPort99", "/nonexistent-lock-folder", failure));
    EXPECT_EQ(failure.reason, OpenReason::NoSuchDevice);
}

// Two port tables claiming at the same moment: exactly one gets the port,
// every time.
TEST(PortClaim, TwoAtOnceExactlyOneOpens) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LockFolder folder;
    for (int round = 0; round < 40; ++round) {
        PosixPortDriver a(folder.path()), b(folder.path());
        SerialLink la(a), lb(b);
        la.record(port).name = pty.slavePath();
        lb.record(port).name = pty.slavePath();
        std::atomic<bool> go{false};
        int32_t ra = -1, rb = -1;
        std::thread ta([&] {
            while (!go.load()) std::this_thread::yield();
            ra = la.openPort(port);
        });
        std::thread tb([&] {
            while (!go.load()) std::this_thread::yield();
            rb = lb.openPort(port);
        });
        go = true;
        ta.join();
        tb.join();
        ASSERT_EQ((ra == 0) + (rb == 0), 1) << "round " << round << ": " << ra << ", " << rb;
        const OpenFailure& loser =
            ra == 0 ? lb.record(port).openFailure : la.record(port).openFailure;
        EXPECT_EQ(loser.reason, OpenReason::ExclusiveLock) << "round " << round;
    }
    EXPECT_TRUE(folder.files().empty());
}

// A line that went away is closed to be opened again; the port stays claimed
// meanwhile, and only the close that releases it lets another program in.
TEST(PortClaim, KeptAcrossALostLineAndEndedByTheClose) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LockFolder folder;
    PosixPortDriver ours(folder.path()), theirs(folder.path());
    SerialLink link(ours), other(theirs);
    link.record(port).name = pty.slavePath();
    other.record(port).name = pty.slavePath();
    ASSERT_EQ(link.openPort(port), 0);

    ASSERT_EQ(link.closeLostLine(port), 0);
    EXPECT_EQ(link.record(port).isOpen, 0);
    EXPECT_EQ(other.openPort(port), err::openFailed);
    EXPECT_EQ(other.record(port).openFailure.reason, OpenReason::ExclusiveLock);
    EXPECT_EQ(other.record(port).openFailure.holders,
              (std::vector<PortHolder>{{::getpid(), thisProgram()}}));
    EXPECT_NE(other.record(port).openFailure.text.find("for itself alone: " + thisProgram()),
              std::string::npos)
        << other.record(port).openFailure.text;

    // Opened again under the claim it kept.
    ASSERT_EQ(link.openPort(port), 0);
    EXPECT_EQ(other.openPort(port), err::openFailed);

    // A close after a lost line (the record already closed) ends the claim too.
    ASSERT_EQ(link.closeLostLine(port), 0);
    ASSERT_EQ(link.closePort(port), 0);
    EXPECT_TRUE(folder.files().empty());
    EXPECT_EQ(other.openPort(port), 0);
    // Now the other program has it.
    EXPECT_EQ(link.openPort(port), err::openFailed);
}

// Once the last descriptor of a pseudo-terminal is closed its number may go
// to the next one opened, by any program: the claim on the name must already
// be gone by then.
TEST(PortClaim, EndsBeforeTheDescriptorIsClosed) {
    class ClaimAtClose : public PosixPortDriver {
    public:
        ClaimAtClose(const std::string& folder, const LockFolder& locks)
            : PosixPortDriver(folder), locks_(locks) {}
        bool close(Handle h) override {
            lockFilesAtClose = locks_.files();
            return PosixPortDriver::close(h);
        }
        std::vector<std::string> lockFilesAtClose{"not closed"};

    private:
        const LockFolder& locks_;
    };
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LockFolder folder;
    ClaimAtClose driver(folder.path(), folder);
    SerialLink link(driver);
    link.record(port).name = pty.slavePath();
    ASSERT_EQ(link.openPort(port), 0);
    ASSERT_FALSE(folder.files().empty());
    ASSERT_EQ(link.closePort(port), 0);
    EXPECT_TRUE(driver.lockFilesAtClose.empty())
        << "claimed when the descriptor closed: " << driver.lockFilesAtClose.front();
}

}  // namespace
}  // namespace selvane::serial
