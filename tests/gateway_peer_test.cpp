// Our gateway support checked against independent Modbus peers, where they
// are installed (the Debian packages libmodbus-dev, mbpoll and socat; the
// tests skip otherwise): our master against libmodbus's Modbus TCP server,
// mbpoll as the master of our simulated drive over Modbus TCP, and mbpoll
// over a pseudo-terminal that socat bridges to the simulator's RTU over TCP.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "eventually.h"
#include "modbus/register_value.h"
#include "modbus/transaction.h"
#include "net/line_driver.h"
#include "serial/open_line.h"
#include "sim/simulated_drive.h"
#include "sim/tcp_bridge.h"

#if SELVANE_HAVE_LIBMODBUS
#include "libmodbus_server.h"
#endif

namespace selvane {
namespace {

constexpr int port = serial::SerialLink::activePort;

// The program's path when it is on PATH, else empty.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Runs a command line through the shell, bounded by timeout(1); its output.
std::string output(const std::string& command, int& status) {
    std::string text;
    FILE* pipe = ::popen(("timeout 20 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    status = ::pclose(pipe);
    return text;
}

Result transaction(serial::SerialLink& link, uint8_t function, uint16_t start, uint16_t count,
                   std::initializer_list<uint16_t> values = {}) {
    modbus::ModbusRequest q;
    q.functionCode = function;
    q.startRegister = start;
    q.count = count;
    std::size_t i = 0;
    for (const uint16_t v : values) {  // each register high byte first
        q.data[i++] = static_cast<uint8_t>(v >> 8);
        q.data[i++] = static_cast<uint8_t>(v & 0xFF);
    }
    const serial::LinkGuard held = link.flags().acquire();
    return modbus::modbusTransaction(link, 1, q, port);
}

TEST(LibmodbusServer, OurMasterReadsAndWritesItsRegisters) {
#if SELVANE_HAVE_LIBMODBUS
    testing::LibmodbusServer server;
    ASSERT_TRUE(server.started());
    for (int i = 0; i < 100; ++i) {
        server.mapping()->tab_registers[i] = static_cast<uint16_t>(1000 + i);
        server.mapping()->tab_input_registers[i] = static_cast<uint16_t>(2000 + i);
    }
    net::LineDriver driver(100);
    serial::SerialLink link(driver);
    ASSERT_EQ(serial::openWithLine(link, server.address(), 9600, serial::Parity::Even), 0)
        << link.active().openFailure.text;
    const auto& rx = link.active().rxBuffer;
    ASSERT_EQ(transaction(link, 3, 10, 3), 0);
    EXPECT_EQ(modbus::replyRegister(rx, 0), 1010);
    EXPECT_EQ(modbus::replyRegister(rx, 2), 1012);
    ASSERT_EQ(transaction(link, 4, 20, 1), 0);
    EXPECT_EQ(modbus::replyRegister(rx, 0), 2020);
    ASSERT_EQ(transaction(link, 6, 30, 1, {0xBEEF}), 0);
    ASSERT_EQ(transaction(link, 16, 40, 2, {7, 0xFFFF}), 0);
    // Read back through our master, and as the server holds them.
    ASSERT_EQ(transaction(link, 3, 30, 1), 0);
    EXPECT_EQ(modbus::replyRegister(rx, 0), 0xBEEF);
    EXPECT_EQ(server.mapping()->tab_registers[30], 0xBEEF);
    EXPECT_EQ(server.mapping()->tab_registers[40], 7);
    EXPECT_EQ(server.mapping()->tab_registers[41], 0xFFFF);
    // A register past the map: the server's exception 2 comes through.
    const int32_t refused = transaction(link, 3, 150, 1);
    EXPECT_NE(refused, 0);
    EXPECT_EQ(rx[1], 0x83);
    EXPECT_EQ(rx[2], 0x02);
#else
    GTEST_SKIP() << "libmodbus-dev is not installed";
#endif
}

// The simulated drive behind its TCP bridge; in layout 1 input register 17
// holds the identification word 0x3032 (12338), and the spare holding
// registers from 1000 on take any value.
class PeerAgainstSimulator : public ::testing::Test {
protected:
    void start(net::Framing framing) {
        sim::SimOptions o;
        o.lineDelay = true;
        o.spareRegisters = 8;
        drive = std::make_unique<sim::SimulatedDrive>(o);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        bridge = std::make_unique<sim::TcpBridge>([this] { return drive->portPath(); }, o.baud,
                                                  o.parity, framing);
        ASSERT_TRUE(bridge->start(0, &error)) << error;
    }
    std::unique_ptr<sim::SimulatedDrive> drive;
    std::unique_ptr<sim::TcpBridge> bridge;
};

TEST_F(PeerAgainstSimulator, MbpollOverModbusTcp) {
    if (onPath("mbpoll").empty()) GTEST_SKIP() << "mbpoll is not installed";
    start(net::Framing::Mbap);
    const std::string where = " -p " + std::to_string(bridge->port()) + " 127.0.0.1";
    int status = -1;
    // mbpoll counts registers from 1: reference 18 is input register 17.
    std::string text = output("mbpoll -m tcp -a 1 -t 3 -r 18 -c 1 -1" + where, status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("[18]: \t12338"), std::string::npos) << text;
    // A holding register written by mbpoll, read back by our master.
    text = output("mbpoll -m tcp -a 1 -t 4 -r 1002" + where + " 4242", status);
    EXPECT_EQ(status, 0) << text;
    net::LineDriver driver(100);
    serial::SerialLink link(driver);
    ASSERT_EQ(serial::openWithLine(link, bridge->address(), 9600, serial::Parity::Even), 0);
    ASSERT_EQ(transaction(link, 3, 1001, 1), 0);
    EXPECT_EQ(modbus::replyRegister(link.active().rxBuffer, 0), 4242);
}

TEST_F(PeerAgainstSimulator, MbpollOverRtuThroughSocat) {
    const std::string socat = onPath("socat");
    if (onPath("mbpoll").empty() || socat.empty()) GTEST_SKIP() << "mbpoll or socat is missing";
    start(net::Framing::Rtu);
    char folder[] = "/tmp/selvane-gw-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string tty = std::string(folder) + "/ttyGW";
    const std::string pty = "pty,raw,echo=0,link=" + tty;
    const std::string tcp = "tcp:127.0.0.1:" + std::to_string(bridge->port());
    const char* argv[] = {socat.c_str(), pty.c_str(), tcp.c_str(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(
        ::posix_spawn(&child, socat.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(tty); },
                                    std::chrono::milliseconds(5000)));
    int status = -1;
    const std::string text =
        output("mbpoll -m rtu -b 9600 -P even -a 1 -t 3 -r 18 -c 1 -1 " + tty, status);
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("[18]: \t12338"), std::string::npos) << text;
}

}  // namespace
}  // namespace selvane
