#include "serial/low_latency.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pty_pair.h"
#include "serial/posix_port_driver.h"

namespace selvane::serial {
namespace {

constexpr int lowLatency = ASYNC_LOW_LATENCY;
constexpr int otherFlag = ASYNC_SKIP_TEST;  // any flag the request must leave alone

// A port's serial settings as a driver keeps them, answering the two ioctls.
struct ModelPort {
    serial_struct settings{};
    int getError = 0;         // errno of TIOCGSERIAL; 0: it answers
    int setError = 0;         // errno of TIOCSSERIAL; 0: it takes the settings
    bool keepsFlag = true;    // false: takes the settings but keeps no low-latency flag
    int writes = 0;           // TIOCSSERIAL calls that were taken
    serial_struct written{};  // what the last one carried

    SerialIoctl io() {
        return [this](int, unsigned long request, serial_struct& s) {
            if (request == TIOCGSERIAL) {
                if (getError != 0) return errno = getError, -1;
                s = settings;
                return 0;
            }
            if (request == TIOCSSERIAL) {
                if (getError != 0) return errno = getError, -1;
                if (setError != 0) return errno = setError, -1;
                ++writes;
                written = s;
                settings = s;
                if (!keepsFlag) settings.flags &= ~lowLatency;
                return 0;
            }
            return errno = ENOTTY, -1;
        };
    }
};

struct Case {
    const char* name;
    int flags;  // the port's flags before the request
    int getError;
    int setError;
    bool keepsFlag;
    // expected
    bool changed;
    bool active;
    int error;
    int flagsWhileOpen;
    int flagsAfterClose;
    int writes;  // TIOCSSERIAL calls taken over open and close
};

// clang-format off
const Case kCases[] = {
    // name                  flags                    getError setError keeps  changed active error   while open                after close             writes
    {"FtdiLike",             otherFlag,               0,       0,       true,  true,   true,  0,      otherFlag | lowLatency,   otherFlag,              2},
    {"AlreadySetByAdmin",    otherFlag | lowLatency,  0,       0,       true,  false,  true,  0,      otherFlag | lowLatency,   otherFlag | lowLatency, 0},
    {"PseudoTerminal",       0,                       ENOTTY,  0,       true,  false,  false, ENOTTY, 0,                        0,                      0},
    {"NoSerialSettings",     0,                       EINVAL,  0,       true,  false,  false, EINVAL, 0,                        0,                      0},
    {"ChangeRefused",        otherFlag,               0,       EPERM,   true,  false,  false, EPERM,  otherFlag,                otherFlag,              0},
    {"DriverWithoutTheFlag", 0,                       0,       0,       false, true,   false, 0,      0,                        0,                      1},
};
// clang-format on

TEST(LowLatency, RequestAndRestoreOnModelPorts) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ModelPort port;
        port.settings.flags = c.flags;
        port.settings.closing_wait = 3000;  // settings beside the flag must survive
        port.settings.custom_divisor = 7;
        port.settings.baud_base = 24000000;
        port.getError = c.getError;
        port.setError = c.setError;
        port.keepsFlag = c.keepsFlag;

        const LowLatencyState state = requestLowLatency(3, port.io());
        EXPECT_EQ(state.changed, c.changed);
        EXPECT_EQ(state.active, c.active);
        EXPECT_EQ(state.error, c.error);
        EXPECT_EQ(port.settings.flags, c.flagsWhileOpen);

        restoreLatency(3, state, port.io());
        EXPECT_EQ(port.settings.flags, c.flagsAfterClose);
        EXPECT_EQ(port.writes, c.writes);
        if (port.writes > 0) {
            EXPECT_EQ(port.written.closing_wait, 3000);
            EXPECT_EQ(port.written.custom_divisor, 7);
            EXPECT_EQ(port.written.baud_base, 24000000);
        }
    }
}

TEST(LowLatency, AdapterUnpluggedBeforeCloseIsIgnored) {
    ModelPort port;
    const LowLatencyState state = requestLowLatency(3, port.io());
    ASSERT_TRUE(state.changed);
    port.getError = EIO;  // the device is gone
    restoreLatency(3, state, port.io());
    EXPECT_EQ(port.writes, 1);
}

TEST(LowLatency, PseudoTerminalRefusesAndKeepsWorking) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(fd, &before), 0);

    const LowLatencyState state = requestLowLatency(fd);
    EXPECT_FALSE(state.changed);
    EXPECT_FALSE(state.active);
    EXPECT_TRUE(state.error == ENOTTY || state.error == EINVAL) << std::strerror(state.error);
    restoreLatency(fd, state);

    termios after{};
    ASSERT_EQ(::tcgetattr(fd, &after), 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    ASSERT_EQ(::close(fd), 0);
    restoreLatency(-1, LowLatencyState{true, true, 0});  // a closed port: nothing happens

    // The driver opens the terminal all the same, bytes pass both ways, and it
    // closes cleanly.
    PosixPortDriver driver;
    OpenFailure failure;
    const Handle h = driver.open(pty.slavePath(), failure);
    ASSERT_NE(h, invalidHandle) << failure.text;
    termios raw{};
    ASSERT_EQ(::tcgetattr(h, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(h, TCSANOW, &raw), 0);
    Timeouts to;
    to.readTotalTimeoutConstant = 500;
    to.writeTotalTimeoutConstant = 500;
    ASSERT_TRUE(driver.setTimeouts(h, to));
    const uint8_t out[] = {0x01, 0x04, 0x00, 0x11};
    uint32_t written = 0;
    ASSERT_TRUE(driver.write(h, out, sizeof out, written));
    EXPECT_EQ(written, sizeof out);
    EXPECT_EQ(pty.receive(sizeof out), std::vector<uint8_t>(out, out + sizeof out));
    pty.send({0x61, 0xCF});
    uint8_t in[2] = {};
    uint32_t got = 0;
    ASSERT_TRUE(driver.read(h, in, 2, got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(in[0], 0x61);
    EXPECT_EQ(in[1], 0xCF);
    EXPECT_TRUE(driver.close(h));
}

}  // namespace
}  // namespace selvane::serial
