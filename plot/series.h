#pragma once
// The live values the polling reads, kept as time series for the plot and
// the recording: each sample at the time it was read, nothing read twice.
//
// The polling reads the position on every tick and speed, current and the
// temperatures in turn (over eight ticks: speed and current three times
// each, the temperature register once). A tick takes at least 107 ms
// (19200 baud: 50 ms interval, four 10 ms pauses, the replies' line time), so
// no channel is read more than 10 times a second. Each channel's ring holds
// 24 hours at its own rate with that ceiling:
//   position 864,000 samples, speed and current 324,000 each, each
//   temperature 108,000, status and alarm words 864,000 each:
//   3,456,000 samples of 8 bytes = 27.6 MB at most, reached only after a day;
//   memory grows with the samples, not before.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace selvane::plot {

enum class Channel : uint8_t {
    Position,
    Speed,
    Current,
    MotorTemperature,
    ElectronicsTemperature,
    StatusWord,
    AlarmWord,
};
constexpr std::size_t channelCount = 7;

// Names as the recording's columns and the plot's legend give them.
const char* channelName(Channel c);

// One value at the time it was read: milliseconds since the session began
// (a day is 86,400,000 ms; 32 bits last 24 days).
struct Sample {
    int32_t tMs = 0;
    int32_t value = 0;
};

// A ring of samples in time order. Once full, each new sample replaces the
// oldest.
class SampleRing {
public:
    explicit SampleRing(std::size_t capacity) : capacity_(capacity) {}

    // Samples must come in time order; one older than the newest is dropped.
    void push(Sample s);
    void clear();

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    // Oldest first: at(0) is the oldest kept.
    const Sample& at(std::size_t i) const { return data_[(head_ + i) % data_.size()]; }
    const Sample& newest() const { return at(size_ - 1); }
    // The index of the first sample at or after t (size() when none).
    std::size_t lowerBound(int32_t tMs) const;
    // Bytes the ring holds now.
    std::size_t bytes() const { return data_.capacity() * sizeof(Sample); }

private:
    std::size_t capacity_;
    std::vector<Sample> data_;
    std::size_t head_ = 0;  // index in data_ of the oldest sample
    std::size_t size_ = 0;
};

// A command given or an alarm that rose, shown as a mark on the time axis.
struct Marker {
    int32_t tMs = 0;
    std::string text;  // "START", "STOP", "alarm: overcurrent", "step 2"
};

// Every channel's ring and the markers, with the capacities above.
class SeriesSet {
public:
    SeriesSet();
    void add(Channel c, Sample s) { rings_[static_cast<std::size_t>(c)].push(s); }
    void mark(Marker m);
    void clear();
    const SampleRing& ring(Channel c) const { return rings_[static_cast<std::size_t>(c)]; }
    const std::deque<Marker>& markers() const { return markers_; }
    std::size_t bytes() const;

    // The most markers kept (a command every second for a day is 86,400).
    static constexpr std::size_t markerLimit = 100'000;

private:
    std::array<SampleRing, channelCount> rings_;
    std::deque<Marker> markers_;
};

// The ring capacity of each channel (see above).
std::size_t dayCapacity(Channel c);

}  // namespace selvane::plot
