#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sim/boot_loader.h"
#include "sim/drive_model.h"
#include "sim/options.h"

namespace selvane::sim {

// How the drive's own time passes: with the steady clock (the worker advances
// the drive every few milliseconds), or only when advance() is called, so
// that a test moves the axis by exactly the time it chooses.
enum class DriveTime { Real, Manual };

// One request the drive received addressed to it, with a correct CRC, on a
// line set to its speed and parity.
struct LoggedRequest {
    uint8_t function = 0;
    uint16_t start = 0;
    uint16_t count = 0;            // 1 for function 6
    std::vector<uint16_t> values;  // the values written (functions 6 and 16)
    bool answered = false;         // a reply went out (the silent and hang-up faults send none)
    uint8_t exception = 0;         // the exception code the reply carried; 0 for none
    uint8_t node = 1;              // the drive it was addressed to (1 unless set otherwise)
    friend bool operator==(const LoggedRequest&, const LoggedRequest&) = default;
};

// A drive on a pseudo-terminal. The application opens portPath() like any
// serial port; a worker thread reads the requests arriving on the master side
// and answers them as the drive would. The simulator also keeps a handle of
// its own on the slave side: the master then never sees a hang-up when the
// application closes and reopens the port, and the line settings the
// application makes can be read back.
class SimulatedDrive {
public:
    explicit SimulatedDrive(SimOptions options, DriveTime time = DriveTime::Real);
    ~SimulatedDrive();  // stops and joins
    SimulatedDrive(const SimulatedDrive&) = delete;
    SimulatedDrive& operator=(const SimulatedDrive&) = delete;

    // Opens the pseudo-terminal, makes the --link symlink and starts serving.
    bool start(std::string* error);
    // Stops serving, closes the line and removes the symlink. Idempotent.
    void stop();
    // True from start() until stop() or a hang-up (also while unplugged).
    bool serving() const { return serving_.load(); }

    // The path the application opens: the link when one was asked for, else
    // the slave device (/dev/pts/N, another one after a replug).
    std::string portPath() const;
    std::string slavePath() const;

    // Manual time only: advances the drive's clock by ms (the axis moves, the
    // input registers follow) before returning. Does nothing in real time.
    void advance(uint32_t ms);

    // The unplug-after fault: true from the moment the port disappeared until
    // it is back.
    bool unplugged() const { return unplugged_.load(); }
    // The unplug-after fault from now: the port disappears once `replies`
    // more replies went out (at least 1), and comes back after --replug-ms
    // or at replug().
    void unplugAfterReplies(int replies) { unplugAt_.store(answered_.load() + replies); }
    // Brings an unplugged port back now (instead of after --replug-ms); does
    // nothing while the port is plugged in.
    void replug();

    // The requests received, oldest first (the most recent trafficLimit only).
    std::vector<LoggedRequest> traffic() const;
    void clearTraffic();
    static constexpr std::size_t trafficLimit = 65536;

    // Fault bits (see Fault); take effect from the next request.
    void setFaults(uint16_t faults) { faults_.store(faults); }
    // Leaves every request of this function at this start register
    // unanswered (as the silent fault does for all), for a drive that fails
    // one read; clearUnanswered() answers them again.
    void setUnanswered(uint8_t function, uint16_t start) {
        unanswered_.store(uint32_t{function} << 16 | start);
    }
    void clearUnanswered() { unanswered_.store(0); }
    // Misbehaves once: the faults apply, on top of the standing ones, to the
    // reply to the request that comes after `after` more requests addressed
    // to the drive (0: the next one), and to no other. With a fault that
    // spoils the reply (a bad CRC, a late reply) the request itself is
    // carried out: the drive acted, its answer was lost.
    void setFaultsOnce(int after, uint16_t faults) {
        onceFaults_.store(faults);
        onceAfter_.store(after);
    }
    // Misbehaves once, on the reply to a request that writes holding
    // register `reg` (function 6 at it, or 16 over it), whenever that comes:
    // the one after `skip` such writes (0: the next one).
    void setFaultsOnWrite(uint16_t reg, uint16_t faults, int skip = 0) {
        onWriteFaults_.store(faults);
        onWriteSkip_.store(skip);
        onWriteReg_.store(reg);
    }
    uint16_t faults() const { return faults_.load(); }

    // Register access for tests and demonstrations; nullopt / false for an
    // address the layout lacks. A value set here is only stored: the drive
    // acts on the writes that come over the line (a control word set here
    // moves nothing), and an input register keeps a value set here until the
    // axis has a new value for it.
    std::optional<uint16_t> holding(uint16_t reg) const;
    bool setHolding(uint16_t reg, uint16_t value);
    std::optional<uint16_t> input(uint16_t reg) const;
    bool setInput(uint16_t reg, uint16_t value);
    // Raises alarm bits now (the alarm word, and "Alarm occurred" in the
    // status word), as a fault in the drive would; an alarm reset over the
    // line clears them.
    void raiseAlarms(uint16_t bits);
    // Raises alarm bits whose cause stays: an alarm reset leaves them
    // standing until this is called again without them.
    void setStandingAlarms(uint16_t bits);
    // What the drive's non-volatile store keeps of a setup register (written
    // values reach it with a store pulse); nothing for any other register.
    std::optional<uint16_t> storedHolding(uint16_t reg) const;
    // A further drive's holding register (--nodes); nullopt for an address
    // no further drive has.
    std::optional<uint16_t> holdingAt(uint8_t node, uint16_t reg) const;

    // Requests answered (counted just before the last reply byte is written).
    int requestsAnswered() const { return answered_.load(); }
    // Frames dropped because their CRC was wrong.
    int badCrcFrames() const { return badCrc_.load(); }
    // Frames consumed without a reply: another address, a line not set to the
    // drive's speed and parity, or the silent fault.
    int framesIgnored() const { return ignored_.load(); }
    // Requests during whose handling (from the end of the request until its
    // reply was written) a byte of a further request arrived. A master that
    // waits for each reply never causes one, unless the reply came too late.
    int overlaps() const { return overlaps_.load(); }

    // The boot loader (sim/boot_loader.h, served in simulated_drive_boot.cpp).
    // True from the boot request (or the start, under boot-stuck) until the
    // end record of an upload has restarted the drive into Modbus.
    bool inBootLoader() const { return inBootLoader_.load(); }
    // BootFault bits for the next start of the boot loader.
    void setBootFaults(uint16_t faults) { bootFaults_.store(faults); }
    // Records the boot loader received whole (answered or not) and accepted,
    // counted over every start.
    int bootRecordsReceived() const { return bootReceived_.load(); }
    int bootRecordsAccepted() const { return bootAccepted_.load(); }
    // Times the drive restarted into its boot loader, and back into Modbus.
    int bootLoaderStarts() const { return bootStarts_.load(); }
    int bootLoaderEnds() const { return bootEnds_.load(); }

private:
    using Clock = std::chrono::steady_clock;

    // Why the worker stopped serving the line.
    enum class LineEnd { Stop, HangUp, Unplug };

    bool openLine(std::string* error);
    bool makeLink(std::string* error);
    void run();
    LineEnd serve();
    bool serveFrames();
    bool handleFrame(std::span<const uint8_t> frame);
    void logRequest(std::span<const uint8_t> frame, const std::vector<uint8_t>& reply);
    void tickNow();
    void unplug();
    bool waitForReplug();
    bool sendReply(const std::vector<uint8_t>& reply, uint16_t faults,
                   Clock::time_point requestEnd);
    bool lineMatches() const { return lineMatches(options_.baud, options_.parity); }
    bool lineMatches(uint32_t baud, Parity parity) const;
    // The further drive at this address whose line is the line's now, or
    // nullptr.
    struct Other {
        OtherDrive at;
        std::unique_ptr<DriveModel> model;
    };
    Other* otherAt(uint8_t node);
    std::size_t readPending();
    bool waitUntil(Clock::time_point deadline, bool& byteArrived);
    bool writeAll(std::span<const uint8_t> bytes);
    void hangUp();
    void closePort();
    void closeLine();

    // The boot loader's side (simulated_drive_boot.cpp).
    bool isBootRequest(std::span<const uint8_t> frame, const std::vector<uint8_t>& reply) const;
    void enterBootLoader();
    void leaveBootLoader();
    bool serveBootLoader();
    bool bootLineMatches() const;

    const SimOptions options_;
    const DriveTime time_;
    mutable std::mutex modelMutex_;
    DriveModel model_;
    std::vector<Other> others_;  // guarded by modelMutex_
    std::atomic<uint16_t> faults_;
    std::atomic<uint32_t> unanswered_{0};  // function << 16 | start; 0: none
    std::atomic<uint16_t> onceFaults_{0};
    std::atomic<int> onceAfter_{-1};  // -1: none
    std::atomic<uint16_t> onWriteFaults_{0};
    std::atomic<int> onWriteReg_{-1};  // -1: none
    std::atomic<int> onWriteSkip_{0};
    std::atomic<int> unplugAt_{-1};  // answered_ count that unplugs; -1: none
    std::atomic<int> answered_{0};
    std::atomic<int> badCrc_{0};
    std::atomic<int> ignored_{0};
    std::atomic<int> overlaps_{0};
    std::atomic<bool> serving_{false};
    std::atomic<bool> unplugged_{false};

    mutable std::mutex trafficMutex_;
    std::deque<LoggedRequest> traffic_;

    // Stop and replug requests for a worker that waits with the port unplugged.
    std::mutex replugMutex_;
    std::condition_variable replugWanted_;
    bool stopRequested_ = false;
    bool replugRequested_ = false;

    mutable std::mutex pathMutex_;
    std::string slavePath_;
    std::string portPath_;

    // The line: set up by start(), then by the worker alone (a replug).
    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;  // eventfd: readable once stop() asks the worker to end
    // The slave sides of the lines this drive closed (see closePort).
    std::vector<int> heldNumbers_;
    bool linkMade_ = false;
    std::thread worker_;

    std::atomic<uint16_t> bootFaults_;
    std::atomic<bool> inBootLoader_{false};
    std::atomic<int> bootReceived_{0};
    std::atomic<int> bootAccepted_{0};
    std::atomic<int> bootStarts_{0};
    std::atomic<int> bootEnds_{0};

    // Worker thread only.
    std::vector<uint8_t> rx_;
    Clock::time_point lastByte_;
    std::optional<BootLoader> boot_;  // while the drive runs its boot loader
    std::size_t recordBytes_ = 0;     // bytes received of the record under way
    Clock::time_point recordStart_;   // when its first bytes arrived
    Clock::time_point lastTick_;
    LineEnd end_ = LineEnd::Stop;
    bool unpluggedOnce_ = false;
    // The late-then-silent fault: the request after the late reply goes
    // unanswered (worker thread only).
    bool silenceNext_ = false;
    bool bootUnpluggedOnce_ = false;
};

}  // namespace selvane::sim
