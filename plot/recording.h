#pragma once
// A recording of the live values as CSV, written as the samples come and
// flushed at least once a second, so that a crash loses at most the last
// second. The same rows go to standard output for `selvane-cli watch --csv`.
//
//   # Selvane Setup recording
//   # model,MOD-B
//   # software version,1.5
//   # line,/dev/ttyUSB0 9600 baud EVEN node 1
//   # start,2026-12-16T15:02:03.123+01:00
//   time_ms,position,speed,current,temperature_motor,temperature_electronics,status,alarm,marker
//   0,1000,,,,,,,
//   12,,,,,,0x0040,,
//   2500,,,,,,,,START
//
// One row per sample at the milliseconds since the start it was read, its
// value in its own column; a marker (a command given, an alarm that rose) is
// a row of its own. "." is the decimal point and "," the separator whatever
// the locale; the header lines start with "#" (pandas: comment='#').
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "plot/series.h"

namespace selvane::plot {

struct RecordingHeader {
    std::string model;
    std::string softwareVersion;
    std::string line;  // port, baud rate, parity, node
    std::chrono::system_clock::time_point start;
};

// "2026-12-16T15:02:03.123+01:00": local time with its offset.
std::string isoLocalTime(std::chrono::system_clock::time_point t);

class Recording {
public:
    Recording() = default;
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Creates (or empties) the file and writes the header; false with the
    // system's reason in error.
    bool open(const std::string& path, const RecordingHeader& header, std::string& error);
    // Writes to a stream the caller keeps open (standard output), flushing
    // every row.
    void attach(std::FILE* stream, const RecordingHeader& header);
    bool isOpen() const { return file_ != nullptr; }

    void sample(Channel c, const Sample& s);
    void marker(const Marker& m);
    // Flushes when a second has passed since the last flush; called with
    // every row and by the window's timer, so rows never wait longer.
    void flushIfDue();
    // Flushes and closes; false when a write or the close failed (a full
    // disk), with the reason.
    bool close(std::string& error);

    uint64_t bytesWritten() const { return bytes_; }
    // False once a write failed; the reason stays in failure().
    bool healthy() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }

private:
    void header(const RecordingHeader& h);
    void write(const std::string& row);

    std::FILE* file_ = nullptr;
    bool owned_ = false;
    bool flushEveryRow_ = false;
    uint64_t bytes_ = 0;
    std::chrono::steady_clock::time_point lastFlush_{};
    std::string failure_;
};

// The column header row (without its line end).
std::string recordingColumns();
// The recording's text, line by line, each with its line end: the header
// lines, a sample's row, a marker's row.
std::string recordingHeaderText(const RecordingHeader& header);
std::string sampleRow(Channel c, const Sample& s);
std::string markerRow(const Marker& m);

}  // namespace selvane::plot
