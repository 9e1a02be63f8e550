// Timing of Modbus transactions over a pseudo-terminal against the simulated
// drive. Prints figures; asserts nothing.
//
//  - the good path: one-register reads from a drive answering without a reply
//    delay (the master's fixed 10 ms pause plus the master's own work);
//  - failed transactions, one kind of fault at a time: what a failure costs,
//    including the wait for the line to fall quiet afterwards, and what the
//    good transaction right after a failure costs;
//  - long transfers on a line that takes real time (the simulator's line
//    delay, 11 bits a character): a 60-register read and a 123-register write
//    at 9600 and 19200 baud;
//  - opening the port with its line set-up, which includes the look through
//    /proc for other programs holding the device.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "modbus/transaction.h"
#include "serial/open_line.h"
#include "serial/posix_port_driver.h"
#include "sim/simulated_drive.h"

using namespace selvane;

namespace {

struct Figures {
    int ok = 0;
    double median = 0;
    double max = 0;
};

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int32_t transact(serial::SerialLink& link, const modbus::ModbusRequest& q) {
    serial::LinkGuard held = link.flags().acquire();
    return modbus::modbusTransaction(link, 1, q, serial::SerialLink::activePort);
}

Figures summarise(std::vector<double> ms, int ok) {
    std::sort(ms.begin(), ms.end());
    return {ok, ms[ms.size() / 2], ms.back()};
}

Figures measure(serial::SerialLink& link, const modbus::ModbusRequest& q, int count) {
    std::vector<double> ms;
    int ok = 0;
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (transact(link, q) == 0) ++ok;
        ms.push_back(msSince(t0));
    }
    return summarise(ms, ok);
}

modbus::ModbusRequest request(int32_t function, int32_t start, int32_t count) {
    modbus::ModbusRequest q;
    q.functionCode = function;
    q.startRegister = start;
    q.count = count;
    for (std::size_t i = 0; i < q.data.size(); ++i) q.data[i] = static_cast<uint8_t>(i * 7);
    return q;
}

struct Bench {
    std::unique_ptr<sim::SimulatedDrive> drive;
    serial::PosixPortDriver driver;
    std::unique_ptr<serial::SerialLink> link;

    bool start(sim::SimOptions o) {
        drive = std::make_unique<sim::SimulatedDrive>(o);
        std::string error;
        if (!drive->start(&error)) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return false;
        }
        link = std::make_unique<serial::SerialLink>(driver);
        if (serial::openWithLine(*link, drive->portPath(), o.baud, o.parity) != 0) {
            std::fprintf(stderr, "%s\n", link->active().openFailure.text.c_str());
            return false;
        }
        return true;
    }
};

void print(const char* what, int count, const Figures& f) {
    std::printf("%-44s transactions %3d ok %3d median_ms %8.3f max_ms %8.3f\n", what, count, f.ok,
                f.median, f.max);
}

}  // namespace

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::atoi(argv[1]) : 200;
    const modbus::ModbusRequest readOne = request(4, 1, 1);
    {
        sim::SimOptions o;
        o.replyDelayMs = 0;
        Bench b;
        if (!b.start(o)) return 1;
        const Figures good = measure(*b.link, readOne, reads);
        print("one-register read", reads, good);
        std::printf("  over the 10 ms pause: %.3f ms\n", good.median - 10.0);

        struct FaultCase {
            const char* name;
            sim::Fault fault;
        };
        const FaultCase faults[] = {
            {"failed: silent drive", sim::Fault::Silent},
            {"failed: exception reply", sim::Fault::Exception},
            {"failed: late reply (130 ms)", sim::Fault::Late},
            {"failed: reply from another address", sim::Fault::WrongAddress},
            {"failed: wrong CRC", sim::Fault::BadCrcLow},
        };
        for (const FaultCase& c : faults) {
            constexpr int count = 10;
            std::vector<double> failed;
            std::vector<double> after;
            int ok = 0;
            int okAfter = 0;
            for (int i = 0; i < count; ++i) {
                b.drive->setFaults(sim::faultBit(c.fault));
                auto t0 = std::chrono::steady_clock::now();
                if (transact(*b.link, readOne) == 0) ++ok;
                failed.push_back(msSince(t0));
                b.drive->setFaults(0);
                t0 = std::chrono::steady_clock::now();
                if (transact(*b.link, readOne) == 0) ++okAfter;
                after.push_back(msSince(t0));
            }
            print(c.name, count, summarise(failed, ok));
            print("  the good read right after it", count, summarise(after, okAfter));
        }
    }
    for (const uint32_t baud : {9600u, 19200u}) {
        sim::SimOptions o;
        o.baud = baud;
        o.replyDelayMs = 0;
        o.lineDelay = true;
        o.spareRegisters = 200;
        Bench b;
        if (!b.start(o)) return 1;
        constexpr int count = 20;
        char label[64];
        std::snprintf(label, sizeof label, "line delay %u: one-register read", baud);
        print(label, count, measure(*b.link, readOne, count));
        std::snprintf(label, sizeof label, "line delay %u: 60-register read", baud);
        print(label, count, measure(*b.link, request(3, sim::spareRegistersFirst, 60), count));
        std::snprintf(label, sizeof label, "line delay %u: 123-register write", baud);
        print(label, count, measure(*b.link, request(16, sim::spareRegistersFirst, 123), count));
        std::printf("  reply limit of the 60-register read: %u ms\n",
                    modbus::replyLimitMs(5 + 2 * 60, baud));
    }
    {
        Bench b;
        if (!b.start({})) return 1;
        constexpr int count = 50;
        std::vector<double> ms;
        int ok = 0;
        for (int i = 0; i < count; ++i) {
            if (b.link->closePort(serial::SerialLink::activePort) != 0) continue;
            const auto t0 = std::chrono::steady_clock::now();
            if (serial::openWithLine(*b.link, b.drive->portPath(), 9600, serial::Parity::Even) == 0)
                ++ok;
            ms.push_back(msSince(t0));
        }
        print("open with line set-up", count, summarise(ms, ok));
    }
    return 0;
}
