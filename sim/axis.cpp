#include "sim/axis.h"

#include <algorithm>
#include <cmath>

namespace selvane::sim {
namespace {

constexpr uint16_t bit(int n) { return static_cast<uint16_t>(1U << n); }
bool rising(uint16_t before, uint16_t after, int n) {
    return (before & bit(n)) == 0 && (after & bit(n)) != 0;
}

double positive(int32_t v, double floor) { return std::max(static_cast<double>(v), floor); }

}  // namespace

bool Axis::withinLimits(int32_t p, const AxisSettings& s) const {
    const int64_t hi = static_cast<int64_t>(s.preset) + s.deltaSpacePos;
    const int64_t lo = static_cast<int64_t>(s.preset) - s.deltaSpaceNeg;
    return p >= lo && p <= hi;
}

void Axis::startMove(int32_t goal, double speed, const AxisSettings& s) {
    const int64_t hi = static_cast<int64_t>(s.preset) + s.deltaSpacePos;
    const int64_t lo = static_cast<int64_t>(s.preset) - s.deltaSpaceNeg;
    goal_ = static_cast<double>(std::clamp<int64_t>(goal, lo, hi));
    cruise_ = positive(static_cast<int32_t>(speed), 1);
    mode_ = Mode::Positioning;
    executing_ = true;
    reached_ = false;
}

void Axis::controlWordWritten(uint16_t word, const AxisSettings& s) {
    const uint16_t before = word_;
    word_ = word;

    // Emergency: the axis stops where it is and the alarm stays until reset.
    if ((word & bit(7)) == 0) {
        if ((before & bit(7)) != 0 || mode_ != Mode::Idle) {
            velocity_ = 0;
            mode_ = Mode::Idle;
            executing_ = false;
        }
        alarms_ = static_cast<uint16_t>(alarms_ | alarm::emergency);
    }
    if (rising(before, word, 3)) {
        // A reset clears what no longer has a cause: the emergency only once
        // its bit is back to 1, a standing alarm not at all.
        uint16_t keep = standing_;
        if ((word & bit(7)) == 0) keep = static_cast<uint16_t>(keep | alarm::emergency);
        alarms_ = keep;
    }
    const bool emergency = (word & bit(7)) == 0;
    const bool stopping = (word & bit(2)) == 0;

    if (stopping && mode_ != Mode::Idle && mode_ != Mode::Stopping) {
        mode_ = Mode::Stopping;
        executing_ = false;
    }
    if (rising(before, word, 11) && mode_ == Mode::Idle) {
        position_ = s.preset;
        reached_ = false;
    }
    if (emergency || stopping || alarms_ != 0) {
        jogDirection_ = 0;
        return;
    }

    if (rising(before, word, 6)) {
        if (!withinLimits(s.target, s)) {
            alarms_ = static_cast<uint16_t>(alarms_ | alarm::targetNotValid);
            reached_ = false;
        } else {
            startMove(s.target, s.workSpeed, s);
        }
    }

    const int wanted = (word & bit(0)) != 0 ? 1 : ((word & bit(1)) != 0 ? -1 : 0);
    const bool incremental = (word & bit(4)) != 0;
    if (incremental) {
        if (rising(before, word, 0))
            startMove(static_cast<int32_t>(position()) + s.jogStep, s.jogSpeed, s);
        if (rising(before, word, 1))
            startMove(static_cast<int32_t>(position()) - s.jogStep, s.jogSpeed, s);
        jogDirection_ = 0;
    } else if (wanted != 0 && mode_ != Mode::Positioning) {
        jogDirection_ = wanted;
        cruise_ = positive(s.jogSpeed, 1);
        mode_ = Mode::Jogging;
        executing_ = true;
        reached_ = false;
    } else if (wanted == 0 && mode_ == Mode::Jogging) {
        jogDirection_ = 0;
        mode_ = Mode::Stopping;
        executing_ = false;
    }
}

void Axis::step(double dt, const AxisSettings& s) {
    const double acc = positive(s.acceleration, 1);
    const double dec = positive(s.deceleration, 1);
    const double before = velocity_;
    const int64_t hi = static_cast<int64_t>(s.preset) + s.deltaSpacePos;
    const int64_t lo = static_cast<int64_t>(s.preset) - s.deltaSpaceNeg;

    switch (mode_) {
        case Mode::Idle: velocity_ = 0; break;
        case Mode::Stopping: {
            const double dv = dec * dt;
            velocity_ = std::abs(velocity_) <= dv ? 0 : velocity_ - std::copysign(dv, velocity_);
            if (velocity_ == 0) mode_ = Mode::Idle;
            break;
        }
        case Mode::Jogging: {
            // Toward the software limit at most.
            const double limit =
                jogDirection_ > 0 ? static_cast<double>(hi) : static_cast<double>(lo);
            const double room = std::abs(limit - position_);
            const double brake = velocity_ * velocity_ / (2 * dec);
            double v = std::abs(velocity_);
            const bool braking = room <= brake + 0.5;
            if (braking)
                v = std::max(0.0, v - dec * dt);
            else
                v = std::min(cruise_, v + acc * dt);
            velocity_ = jogDirection_ * v;
            // Braked to a stand within the last step's reach of the limit:
            // the axis stands at the limit (it does not creep up to it).
            if (v == 0 && (room < 0.5 || braking)) {
                position_ = limit;
                mode_ = Mode::Idle;
                executing_ = false;
            }
            break;
        }
        case Mode::Positioning: {
            const double remaining = goal_ - position_;
            const double dir = remaining >= 0 ? 1 : -1;
            const double brake = velocity_ * velocity_ / (2 * dec);
            double v = velocity_ * dir;  // speed toward the goal
            if (std::abs(remaining) <= brake + 0.5)
                v = std::max(std::min(v, std::sqrt(2 * dec * std::abs(remaining))), 0.0);
            else
                v = std::min(cruise_, v + acc * dt);
            velocity_ = dir * v;
            if (std::abs(remaining) <= std::max(0.5, std::abs(velocity_) * dt)) {
                position_ = goal_;
                velocity_ = 0;
                mode_ = Mode::Idle;
                reached_ = true;
                // Executing ends with the move unless the start bit is still held.
                executing_ = (word_ & bit(6)) != 0;
                acceleration_ = 0;
                return;
            }
            break;
        }
    }
    position_ += velocity_ * dt;
    acceleration_ = dt > 0 ? (velocity_ - before) / dt : 0;
}

void Axis::advance(uint32_t elapsedMs, const AxisSettings& s) {
    // Millisecond steps keep the ramps smooth whatever the polling period.
    for (uint32_t i = 0; i < elapsedMs; ++i) step(0.001, s);
    if ((word_ & bit(6)) == 0 && mode_ == Mode::Idle) executing_ = false;
    // Temperatures drift toward a level set by the current, with a time
    // constant of a minute.
    const double k = std::min(1.0, elapsedMs / 60000.0);
    motorTemp_ += (25 + current() / 100.0 - motorTemp_) * k;
    electronicsTemp_ += (30 + current() / 200.0 - electronicsTemp_) * k;
}

int32_t Axis::position() const { return static_cast<int32_t>(std::lround(position_)); }

int16_t Axis::speed() const {
    return static_cast<int16_t>(std::clamp<long>(std::lround(velocity_), -32768, 32767));
}

int16_t Axis::current() const {
    // Holding current, plus what the speed and the acceleration draw.
    const double mA = 150 + 0.3 * std::abs(velocity_) + 0.5 * std::abs(acceleration_);
    return static_cast<int16_t>(std::min(mA, 32767.0));
}

int8_t Axis::motorTemperature() const { return static_cast<int8_t>(std::lround(motorTemp_)); }
int8_t Axis::electronicsTemperature() const {
    return static_cast<int8_t>(std::lround(electronicsTemp_));
}

uint16_t Axis::statusWord(const AxisSettings& s) const {
    uint16_t w = 0;
    const int32_t p = position();
    const int64_t hi = static_cast<int64_t>(s.preset) + s.deltaSpacePos;
    const int64_t lo = static_cast<int64_t>(s.preset) - s.deltaSpaceNeg;
    const bool still = mode_ == Mode::Idle;
    if (still && std::abs(static_cast<int64_t>(p) - s.target) <= s.positionWindow)
        w |= status::inPosition;
    if ((alarms_ & alarm::emergency) == 0) w |= status::axisEnable;
    if (p >= hi) w |= status::limitPos;
    if (p <= lo) w |= status::limitNeg;
    if (alarms_ != 0) w |= status::alarm;
    if (!still) w |= status::running;
    if (executing_) w |= status::executing;
    if (reached_ && still) w |= status::targetReached;
    return w;
}

}  // namespace selvane::sim
