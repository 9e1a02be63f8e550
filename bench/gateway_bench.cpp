// One-register read over Modbus TCP on the loopback: our master through the
// gateway driver against libmodbus's client, both against the same
// libmodbus server. Prints the median and mean time per read and the ratio.
//
// Over Modbus TCP our master makes no pause before a request (the gateway is
// the master of the drive's line and keeps its quiet time itself); over a
// line and RTU over TCP it pauses 10 ms. The second figure is taken with a
// clock that skips that pause, should it be made: the two agree when none is.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/clock.h"
#include "modbus/transaction.h"
#include "net/line_driver.h"
#include "serial/open_line.h"

#if SELVANE_HAVE_LIBMODBUS
#include "tests/libmodbus_server.h"
#endif

namespace {

using namespace selvane;
using Clock = std::chrono::steady_clock;

struct Figures {
    double medianUs = 0;
    double meanUs = 0;
    int failed = 0;
};

Figures summarise(std::vector<double> us, int failed) {
    Figures f;
    f.failed = failed;
    if (us.empty()) return f;
    std::sort(us.begin(), us.end());
    f.medianUs = us[us.size() / 2];
    double sum = 0;
    for (const double u : us) sum += u;
    f.meanUs = sum / static_cast<double>(us.size());
    return f;
}

// The machine's clock, except that the master's pause before a request is
// not slept.
class NoPauseClock : public TickClock {
public:
    uint32_t nowMs() override { return systemTickClock().nowMs(); }
    void sleepMs(uint32_t ms) override {
        if (ms != modbus::requestPauseMs) systemTickClock().sleepMs(ms);
    }
};

Figures ours(const std::string& address, int reads, TickClock& clock) {
    net::LineDriver driver;
    serial::SerialLink link(driver, clock);
    if (serial::openWithLine(link, address, 9600, serial::Parity::Even) != 0) return {0, 0, reads};
    modbus::ModbusRequest q;
    q.functionCode = 3;
    q.startRegister = 5;
    q.count = 1;
    std::vector<double> us;
    int failed = 0;
    const serial::LinkGuard held = link.flags().acquire();
    for (int i = 0; i < reads; ++i) {
        const auto t0 = Clock::now();
        const Result r = modbus::modbusTransaction(link, 1, q, serial::SerialLink::activePort);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (r != 0) ++failed;
    }
    return summarise(std::move(us), failed);
}

}  // namespace

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
#if SELVANE_HAVE_LIBMODBUS
    testing::LibmodbusServer server;
    if (!server.started()) {
        std::printf("the libmodbus server did not start\n");
        return 1;
    }
    NoPauseClock noPause;
    const Figures withPause = ours(server.address(), reads, systemTickClock());
    const Figures withoutPause = ours(server.address(), reads, noPause);

    modbus_t* client = modbus_new_tcp("127.0.0.1", server.port());
    if (client == nullptr || modbus_connect(client) != 0) {
        std::printf("libmodbus could not connect\n");
        return 1;
    }
    modbus_set_slave(client, 1);
    std::vector<double> us;
    int failed = 0;
    for (int i = 0; i < reads; ++i) {
        uint16_t value = 0;
        const auto t0 = Clock::now();
        if (modbus_read_registers(client, 5, 1, &value) != 1) ++failed;
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    modbus_close(client);
    modbus_free(client);
    const Figures theirs = summarise(std::move(us), failed);

    std::printf("one-register read over Modbus TCP on the loopback, %d reads each\n", reads);
    std::printf("%-40s median %9.1f us  mean %9.1f us  failed %d\n", "libmodbus client",
                theirs.medianUs, theirs.meanUs, theirs.failed);
    std::printf("%-40s median %9.1f us  mean %9.1f us  failed %d  ratio %.2f\n", "ours",
                withPause.medianUs, withPause.meanUs, withPause.failed,
                withPause.medianUs / theirs.medianUs);
    std::printf("%-40s median %9.1f us  mean %9.1f us  failed %d  ratio %.2f\n",
                "ours (a 10 ms pause skipped if made)", withoutPause.medianUs, withoutPause.meanUs,
                withoutPause.failed, withoutPause.medianUs / theirs.medianUs);
    return 0;
#else
    (void)reads;
    std::printf("libmodbus-dev is not installed: nothing to compare against\n");
    return 0;
#endif
}
