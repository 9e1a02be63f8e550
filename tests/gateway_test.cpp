// A drive reached through a network gateway: Modbus TCP (tcp://) and RTU
// frames over TCP (rtu+tcp://), against gateways played by the test that
// answer late, under another transaction id, in pieces, with a broken header
// or not at all, and against the simulated drive served on TCP.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_capture.h"
#include "modbus/register_value.h"
#include "modbus/transaction.h"
#include "net/line_driver.h"
#include "net/mbap.h"
#include "net/network_address.h"
#include "scripted_gateway.h"
#include "serial/open_line.h"
#include "sim/simulated_drive.h"
#include "sim/tcp_bridge.h"

namespace selvane {
namespace {

using testing::GatewayPeer;
using testing::mbapReply;
using testing::ScriptedGateway;
using testing::transactionIdOf;
using Bytes = std::vector<uint8_t>;

constexpr int port = serial::SerialLink::activePort;
// A small network allowance keeps the failing cases quick: a reply has
// 100 + 50 ms.
constexpr uint32_t allowanceMs = 50;

// Modbus over serial line example frames (read 3 holding registers from 107
// of unit 1, and its answer); the CRCs from an independent computation.
TEST(MbapFraming, TranslatesFramesByteForByte) {
    const Bytes rtuRequest = {0x01, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x74, 0x17};
    EXPECT_EQ(net::mbapFromRtu(rtuRequest.data(), rtuRequest.size(), 0x1234),
              (Bytes{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x6B, 0x00, 0x03}));
    Bytes badCrc = rtuRequest;
    badCrc[7] ^= 1;
    EXPECT_TRUE(net::mbapFromRtu(badCrc.data(), badCrc.size(), 1).empty());
    EXPECT_TRUE(net::mbapFromRtu(rtuRequest.data(), 3, 1).empty());

    const Bytes mbapAnswer = {0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x01, 0x03,
                              0x06, 0x02, 0x2B, 0x00, 0x00, 0x00, 0x64};
    EXPECT_EQ(net::rtuFromMbap(mbapAnswer.data(), mbapAnswer.size()),
              (Bytes{0x01, 0x03, 0x06, 0x02, 0x2B, 0x00, 0x00, 0x00, 0x64, 0x05, 0x7A}));
    const Bytes exception = {0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x11, 0x83, 0x02};
    EXPECT_EQ(net::rtuFromMbap(exception.data(), exception.size()),
              (Bytes{0x11, 0x83, 0x02, 0xC1, 0x34}));
}

TEST(NetworkAddress, ReadsSchemesHostsAndPorts) {
    struct Case {
        const char* name;
        bool good;
        net::Framing framing;
        const char* host;
        const char* port;
    };
    const Case cases[] = {
        {"tcp://192.168.1.20:502", true, net::Framing::Mbap, "192.168.1.20", "502"},
        {"rtu+tcp://gw.local:4001", true, net::Framing::Rtu, "gw.local", "4001"},
        {"tcp://[::1]:1502", true, net::Framing::Mbap, "::1", "1502"},
        {"tcp://host", false, {}, "", ""},
        {"tcp://:502", false, {}, "", ""},
        {"tcp://host:0", false, {}, "", ""},
        {"tcp://host:65536", false, {}, "", ""},
        {"tcp://host:50x", false, {}, "", ""},
        {"udp://host:502", false, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(net::isNetworkName(c.name));
        const auto a = net::parseNetworkAddress(c.name);
        ASSERT_EQ(a.has_value(), c.good);
        if (!a) continue;
        EXPECT_EQ(a->framing, c.framing);
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
    }
    EXPECT_FALSE(net::isNetworkName("/dev/ttyUSB0"));
}

// The Modbus master over the port table, as the window and selvane-cli use it.
class Master {
public:
    explicit Master(uint32_t allowance = allowanceMs) : driver_(allowance) {}
    bool open(const std::string& name) {
        return serial::openWithLine(link, name, 9600, serial::Parity::Even) == 0;
    }
    // One transaction reading `count` registers of the function (3 or 4).
    Result read(uint8_t function, uint16_t reg, uint16_t count = 1, uint8_t node = 1) {
        modbus::ModbusRequest q;
        q.functionCode = function;
        q.startRegister = reg;
        q.count = count;
        const serial::LinkGuard held = link.flags().acquire();
        return modbus::modbusTransaction(link, node, q, port);
    }
    uint16_t value(std::size_t i = 0) { return modbus::replyRegister(link.active().rxBuffer, i); }
    serial::Handle handle() { return link.active().handle; }
    net::LineDriver& driver() { return driver_; }

private:
    net::LineDriver driver_;

public:
    serial::SerialLink link{driver_};
};

Bytes holdingAnswer(uint16_t value) {
    return {0x03, 0x02, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
}

// Two requests, both answered only once the second has come: the first's
// answer (0xBAD) late, under its old transaction id, then the second's (0x1234).
void answerLateThenInTime(GatewayPeer& peer, int) {
    const auto first = peer.request();
    const auto second = peer.request();
    if (!first || !second) return;
    peer.send(mbapReply(transactionIdOf(*first), 1, holdingAnswer(0xBAD)));
    peer.send(mbapReply(transactionIdOf(*second), 1, holdingAnswer(0x1234)));
    peer.masterClosed();
}

// The late answer to a request the master gave up on comes in just before
// the answer to the next: it carries the old transaction id and is thrown
// away; the value taken is the next request's own. A gateway that answers
// every request under id 0 (no echo) is never believed.
TEST(ModbusTcpGateway, LateReplyWithAnOldTransactionIdIsRefused) {
    ScriptedGateway gateway(answerLateThenInTime);
    Master m;
    ASSERT_TRUE(m.open(gateway.address()));
    EXPECT_NE(m.read(3, 5), 0);  // not answered in time
    ASSERT_EQ(m.read(3, 5), 0);
    EXPECT_EQ(m.value(), 0x1234);
    EXPECT_EQ(m.driver().discardedFrames(m.handle()), 1u);
    EXPECT_FALSE(m.link.lineGone(port));  // discarded without reconnecting
}

// selvane-cli --trace says how many frames it threw away.
TEST(ModbusTcpGateway, TraceCountsTheFramesThrownAway) {
    ScriptedGateway gateway(answerLateThenInTime);
    testing::CliCapture cli;
    EXPECT_EQ(cli.runCli({"--port", gateway.address(), "--net-timeout", "50", "--trace", "--repeat",
                          "2", "read-holding", "5", "1"}),
              1);
    EXPECT_NE(cli.err.str().find("gateway: 1 frame under another transaction id thrown away"),
              std::string::npos)
        << cli.err.str();
}

TEST(ModbusTcpGateway, GatewayThatDoesNotEchoTheIdIsNeverBelieved) {
    ScriptedGateway gateway([](GatewayPeer& peer, int) {
        while (const auto request = peer.request())
            peer.send(mbapReply(static_cast<uint16_t>(transactionIdOf(*request) + 1000), 1,
                                holdingAnswer(0x4444)));
    });
    Master m;
    ASSERT_TRUE(m.open(gateway.address()));
    for (int i = 0; i < 3; ++i) EXPECT_NE(m.read(3, 5), 0);
    EXPECT_EQ(m.driver().discardedFrames(m.handle()), 3u);
}

// TCP may deliver a frame in any pieces: a header cut after 3 and 6 bytes,
// the PDU after its first byte, each piece 20 ms after the last.
TEST(ModbusTcpGateway, FrameSplitAcrossSegmentsIsReassembled) {
    ScriptedGateway gateway([](GatewayPeer& peer, int) {
        while (const auto request = peer.request()) {
            const Bytes reply = mbapReply(transactionIdOf(*request), 1, holdingAnswer(0x0A0B));
            for (const auto& [from, to] : {std::pair{0, 3}, {3, 6}, {6, 8}, {8, 11}}) {
                peer.send(Bytes(reply.begin() + from, reply.begin() + to));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    });
    Master m;
    ASSERT_TRUE(m.open(gateway.address()));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(m.read(3, 5), 0);
        EXPECT_EQ(m.value(), 0x0A0B);
    }
}

// A header no Modbus frame can follow: the stream cannot be resynchronised,
// so the connection is closed with the reason; the next open connects anew.
TEST(ModbusTcpGateway, BadHeaderClosesTheConnectionAndTheNextOpenConnectsAgain) {
    struct Case {
        const char* what;
        uint16_t protocol;
        uint16_t length;
    };
    for (const Case c : {Case{"length 0", 0, 0}, Case{"length 1", 0, 1}, Case{"length 255", 0, 255},
                         Case{"length 65535", 0, 0xFFFF}, Case{"protocol 1", 1, 5}}) {
        SCOPED_TRACE(c.what);
        ScriptedGateway gateway([&c](GatewayPeer& peer, int connection) {
            while (const auto request = peer.request()) {
                Bytes reply = mbapReply(transactionIdOf(*request), 1, holdingAnswer(0x0707));
                if (connection == 0) {
                    reply[2] = static_cast<uint8_t>(c.protocol >> 8);
                    reply[3] = static_cast<uint8_t>(c.protocol & 0xFF);
                    reply[4] = static_cast<uint8_t>(c.length >> 8);
                    reply[5] = static_cast<uint8_t>(c.length & 0xFF);
                }
                peer.send(reply);
            }
        });
        Master m;
        ASSERT_TRUE(m.open(gateway.address()));
        const int32_t failed = m.read(3, 5);
        EXPECT_NE(failed & modbus::amount::ioFailed, 0) << failed;
        EXPECT_TRUE(m.link.lineGone(port));
        EXPECT_NE(m.driver().lineFault(m.handle()).find("header"), std::string::npos)
            << m.driver().lineFault(m.handle());
        ASSERT_TRUE(m.open(gateway.address()));
        ASSERT_EQ(m.read(3, 5), 0);
        EXPECT_EQ(m.value(), 0x0707);
        EXPECT_EQ(gateway.connections(), 2);
    }
}

// The gateway takes the request and closes the connection: the transaction
// fails on the port, the line counts as gone, and the next open (the next
// command, the window's reconnect) connects again and is answered.
TEST(ModbusTcpGateway, ConnectionClosedMidTransactionFailsClearlyAndReconnects) {
    ScriptedGateway gateway([](GatewayPeer& peer, int connection) {
        while (const auto request = peer.request()) {
            if (connection == 0) return;  // closed with the request unanswered
            peer.send(mbapReply(transactionIdOf(*request), 1, holdingAnswer(0x2222)));
        }
    });
    Master m;
    ASSERT_TRUE(m.open(gateway.address()));
    const int32_t failed = m.read(3, 5);
    EXPECT_NE(failed & modbus::amount::ioFailed, 0) << failed;
    EXPECT_TRUE(m.link.lineGone(port));
    EXPECT_EQ(m.driver().lineFault(m.handle()), "the gateway closed the connection");
    ASSERT_TRUE(m.open(gateway.address()));
    ASSERT_EQ(m.read(3, 5), 0);
    EXPECT_EQ(m.value(), 0x2222);
}

// The same through selvane-cli: the first command says what happened, the
// next one connects again.
TEST(ModbusTcpGateway, CliSaysTheGatewayClosedAndTheNextCommandWorks) {
    ScriptedGateway gateway([](GatewayPeer& peer, int connection) {
        while (const auto request = peer.request()) {
            if (connection == 0) return;
            peer.send(mbapReply(transactionIdOf(*request), 1, holdingAnswer(0x0102)));
        }
    });
    testing::CliCapture cli;
    const std::vector<std::string> command = {
        "--port", gateway.address(), "--net-timeout", "50", "read-holding", "5", "1"};
    EXPECT_EQ(cli.runCli(command), 1);
    EXPECT_NE(cli.err.str().find("the gateway closed the connection"), std::string::npos)
        << cli.err.str();
    EXPECT_EQ(cli.runCli(command), 0) << cli.err.str();
    EXPECT_EQ(cli.out.str(), "5 258\n");
}

// A gateway that cannot be reached: the open fails and says so.
TEST(ModbusTcpGateway, RefusedConnectionIsAClearOpenFailure) {
    uint16_t closedPort = 0;
    {
        ScriptedGateway gone([](GatewayPeer&, int) {});
        closedPort = gone.port();
    }
    Master m;
    EXPECT_FALSE(m.open("tcp://127.0.0.1:" + std::to_string(closedPort)));
    EXPECT_NE(m.link.active().openFailure.text.find("refused"), std::string::npos)
        << m.link.active().openFailure.text;
    EXPECT_FALSE(m.open("tcp://127.0.0.1"));
    EXPECT_NE(m.link.active().openFailure.text.find("not a network address"), std::string::npos)
        << m.link.active().openFailure.text;
}

// RTU over TCP: the frames go as they are, and a reply in one-byte pieces
// is reassembled by its length and CRC.
TEST(RtuOverTcpGateway, CarriesTheFramesAsTheyAre) {
    ScriptedGateway gateway([](GatewayPeer& peer, int) {
        while (const auto request = peer.bytes(8)) {
            // 01 03 00 05 00 01 CRC: the master's request, untouched.
            if ((*request)[0] != 1 || (*request)[1] != 3) return;
            const Bytes reply = {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};
            for (const uint8_t b : reply) {
                peer.send({b});
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    });
    Master m;
    ASSERT_TRUE(m.open(gateway.address("rtu+tcp")));
    ASSERT_EQ(m.read(3, 5), 0);
    EXPECT_EQ(m.value(), 0x1234);
}

// The simulated drive on TCP, at its line timing: in layout 1 input register
// 17 holds the identification word (0x3032 by default).
class SimulatedGateway : public ::testing::TestWithParam<net::Framing> {
protected:
    void start(sim::SimOptions o) {
        o.lineDelay = true;
        drive = std::make_unique<sim::SimulatedDrive>(o);
        std::string error;
        ASSERT_TRUE(drive->start(&error)) << error;
        bridge = std::make_unique<sim::TcpBridge>([this] { return drive->portPath(); }, o.baud,
                                                  o.parity, GetParam());
        ASSERT_TRUE(bridge->start(0, &error)) << error;
    }
    std::unique_ptr<sim::SimulatedDrive> drive;
    std::unique_ptr<sim::TcpBridge> bridge;
};

TEST_P(SimulatedGateway, ReadsAndWritesTheDrive) {
    start({});
    Master m;
    ASSERT_TRUE(m.open(bridge->address()));
    ASSERT_EQ(m.read(4, 17), 0);
    EXPECT_EQ(m.value(), 0x3032);
    // A register the drive lacks: its refusal comes through the gateway.
    const int32_t refused = m.read(4, 900);
    EXPECT_EQ(refused & modbus::amount::shortCount, modbus::amount::shortCount);
    EXPECT_EQ(m.link.active().rxBuffer[1], 0x84);
}

// A reply later than the master waits: over Modbus TCP it arrives under the
// old transaction id and is thrown away; either way the next read gets its
// own value.
TEST_P(SimulatedGateway, LateReplyIsNeverTakenForTheNext) {
    sim::SimOptions o;
    o.faults = sim::faultBit(sim::Fault::LateOnce);
    o.lateByMs = 300;
    start(o);
    Master m;
    ASSERT_TRUE(m.open(bridge->address()));
    EXPECT_NE(m.read(4, 17), 0);
    // Every read that succeeds gets the software version, never the id
    // word. A busy machine may make one more read miss its window: the
    // drive is asked until it has answered three times, twelve times at most.
    int good = 0;
    for (int i = 0; i < 12 && good < 3; ++i) {
        if (m.read(4, 16) != 0) continue;
        EXPECT_EQ(m.value(), 0x0105);
        ++good;
    }
    EXPECT_EQ(good, 3);
}

// The master's pause before a request: a Modbus TCP gateway is the master of
// the drive's line and keeps the line's quiet time itself, so none is made
// here; RTU over TCP puts the bytes on the line as they come, and keeps it.
class PauseCountingClock : public TickClock {
public:
    uint32_t nowMs() override { return systemTickClock().nowMs(); }
    void sleepMs(uint32_t ms) override {
        if (ms == modbus::requestPauseMs) ++pauses;
        systemTickClock().sleepMs(ms);
    }
    int pauses = 0;
};

TEST_P(SimulatedGateway, PausesBeforeARequestOnlyWhereTheBytesGoToTheLineAsTheyAre) {
    start({});
    PauseCountingClock clock;
    net::LineDriver driver(allowanceMs);
    serial::SerialLink link(driver, clock);
    ASSERT_EQ(serial::openWithLine(link, bridge->address(), 9600, serial::Parity::Even), 0);
    modbus::ModbusRequest q;
    q.functionCode = 4;
    q.startRegister = 17;
    q.count = 1;
    for (int i = 0; i < 3; ++i) {
        const serial::LinkGuard held = link.flags().acquire();
        ASSERT_EQ(modbus::modbusTransaction(link, 1, q, port), 0);
        EXPECT_EQ(modbus::replyRegister(link.active().rxBuffer, 0), 0x3032);
    }
    EXPECT_EQ(clock.pauses, GetParam() == net::Framing::Mbap ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(Framings, SimulatedGateway,
                         ::testing::Values(net::Framing::Mbap, net::Framing::Rtu),
                         [](const auto& framing) {
                             return framing.param == net::Framing::Mbap ? "ModbusTcp"
                                                                        : "RtuOverTcp";
                         });

}  // namespace
}  // namespace selvane
