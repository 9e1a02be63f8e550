#include "plot/series.h"

#include <algorithm>

namespace selvane::plot {
namespace {

// A day at ten samples a second, the most the polling reads any channel.
constexpr std::size_t kDayAtTickRate = 864'000;

}  // namespace

const char* channelName(Channel c) {
    switch (c) {
        case Channel::Position: return "position";
        case Channel::Speed: return "speed";
        case Channel::Current: return "current";
        case Channel::MotorTemperature: return "temperature_motor";
        case Channel::ElectronicsTemperature: return "temperature_electronics";
        case Channel::StatusWord: return "status";
        case Channel::AlarmWord: return "alarm";
    }
    return "?";
}

std::size_t dayCapacity(Channel c) {
    switch (c) {
        case Channel::Speed:
        case Channel::Current: return kDayAtTickRate * 3 / 8;
        case Channel::MotorTemperature:
        case Channel::ElectronicsTemperature: return kDayAtTickRate / 8;
        default: return kDayAtTickRate;
    }
}

void SampleRing::push(Sample s) {
    if (capacity_ == 0) return;
    if (size_ > 0 && s.tMs < newest().tMs) return;
    if (size_ < capacity_) {
        // Grows with the samples until the ring is full, never past it (the
        // oldest sample is still at index 0 while it grows).
        if (data_.size() == data_.capacity())
            data_.reserve(std::min(capacity_, std::max<std::size_t>(1024, data_.size() * 2)));
        data_.push_back(s);
        ++size_;
        return;
    }
    data_[head_] = s;
    head_ = (head_ + 1) % data_.size();
}

void SampleRing::clear() {
    data_.clear();
    data_.shrink_to_fit();
    head_ = 0;
    size_ = 0;
}

std::size_t SampleRing::lowerBound(int32_t tMs) const {
    std::size_t lo = 0;
    std::size_t hi = size_;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (at(mid).tMs < tMs) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

SeriesSet::SeriesSet()
    : rings_{SampleRing(dayCapacity(Channel::Position)),
             SampleRing(dayCapacity(Channel::Speed)),
             SampleRing(dayCapacity(Channel::Current)),
             SampleRing(dayCapacity(Channel::MotorTemperature)),
             SampleRing(dayCapacity(Channel::ElectronicsTemperature)),
             SampleRing(dayCapacity(Channel::StatusWord)),
             SampleRing(dayCapacity(Channel::AlarmWord))} {}

void SeriesSet::mark(Marker m) {
    if (markers_.size() == markerLimit) markers_.pop_front();
    markers_.push_back(std::move(m));
}

void SeriesSet::clear() {
    for (SampleRing& r : rings_) r.clear();
    markers_.clear();
}

std::size_t SeriesSet::bytes() const {
    std::size_t total = markers_.size() * sizeof(Marker);
    for (const SampleRing& r : rings_) total += r.bytes();
    for (const Marker& m : markers_) total += m.text.capacity();
    return total;
}

}  // namespace selvane::plot
