#pragma once
// The simulated drive's axis: a motor that positions, jogs, stops and
// reports its state, so that the tool can be tried and tested against
// something that moves. Pure: it is told the control word and the settings
// and advanced by the time that passed; the register file around it carries
// the values to and from the Modbus side.
//
// Control word bits it obeys (the drive's own):
//   0/1 jog + / jog - (levels; one jog step per press in incremental mode)
//   2   stop when 0 (the axis decelerates to a standstill)
//   3   alarm reset on its rising edge (clears the alarms whose cause is gone)
//   4   incremental jog
//   6   start a move to the target on its rising edge
//   7   emergency stop when 0 (at once, raising the emergency alarm)
//   11  preset on its rising edge: the position becomes the preset value
#include <cstdint>

namespace selvane::sim {

// The registers the axis moves by, as the drive holds them.
struct AxisSettings {
    int32_t target = 0;
    int32_t workSpeed = 1500;     // pulse/s
    int32_t jogSpeed = 300;       // pulse/s
    int32_t acceleration = 1000;  // pulse/s²
    int32_t deceleration = 1000;  // pulse/s²
    int32_t preset = 0;
    int32_t deltaSpacePos = 1000000;  // software limits: preset + / − these
    int32_t deltaSpaceNeg = 1000000;
    int32_t positionWindow = 10;
    int32_t jogStep = 100;
};

// Status word bits the axis reports.
namespace status {
constexpr uint16_t inPosition = 1U << 0;
constexpr uint16_t axisEnable = 1U << 2;
constexpr uint16_t limitPos = 1U << 3;
constexpr uint16_t limitNeg = 1U << 4;
constexpr uint16_t alarm = 1U << 5;
constexpr uint16_t running = 1U << 6;
constexpr uint16_t executing = 1U << 7;
constexpr uint16_t targetReached = 1U << 8;
}  // namespace status

// Alarm word bits the axis raises.
namespace alarm {
constexpr uint16_t targetNotValid = 1U << 5;
constexpr uint16_t emergency = 1U << 6;
}  // namespace alarm

class Axis {
public:
    // A control word was written (the whole word; edges are found against
    // the previous one).
    void controlWordWritten(uint16_t word, const AxisSettings& s);
    // Advances the motion by elapsed milliseconds.
    void advance(uint32_t elapsedMs, const AxisSettings& s);

    // Alarms raised from outside (a fault injected at start); an alarm reset
    // clears them.
    void raiseAlarms(uint16_t bits) { alarms_ = static_cast<uint16_t>(alarms_ | bits); }
    // Alarms whose cause stays (a motor still too hot, an input still open):
    // raised now, and an alarm reset leaves them standing until their cause
    // goes (bits 0).
    void setStandingAlarms(uint16_t bits) {
        standing_ = bits;
        raiseAlarms(bits);
    }

    int32_t position() const;
    int16_t speed() const;    // pulse/s, signed
    int16_t current() const;  // mA
    int8_t motorTemperature() const;
    int8_t electronicsTemperature() const;
    uint16_t statusWord(const AxisSettings& s) const;
    uint16_t alarmWord() const { return alarms_; }
    bool moving() const { return mode_ != Mode::Idle; }

private:
    enum class Mode { Idle, Positioning, Jogging, Stopping };

    void step(double dt, const AxisSettings& s);
    void startMove(int32_t goal, double speed, const AxisSettings& s);
    bool withinLimits(int32_t p, const AxisSettings& s) const;

    uint16_t word_ = 0x0084;  // as the drive starts: not stopping, no emergency
    Mode mode_ = Mode::Idle;
    double position_ = 0;
    double velocity_ = 0;  // pulse/s
    double acceleration_ = 0;
    double goal_ = 0;
    double cruise_ = 0;  // pulse/s, positive
    int jogDirection_ = 0;
    bool executing_ = false;
    bool reached_ = false;
    uint16_t alarms_ = 0;
    uint16_t standing_ = 0;
    double motorTemp_ = 30;
    double electronicsTemp_ = 35;
};

}  // namespace selvane::sim
