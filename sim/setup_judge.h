#pragma once
// The simulated drive's judgement of its own setup.
//
// Setup values written over the line go to RAM (the register file) and act
// at once; a store pulse (control word bit 9 rising) commits them. At that
// moment the drive checks every setup register against limits of its own,
// keeps the accepted values in its non-volatile store, and reports each
// rejected one in the invalid-parameter mask (the bit its layout gives that
// parameter; a parameter without a bit in the layout raises the alarm
// alone) and with alarm bit 0, until a store pulse finds the setup sound
// again. A load-defaults pulse (bit 10 rising) puts the drive's factory
// setup back into RAM; the store pulse that follows commits it. A restart
// brings RAM back from the store.
//
// The limits are the drive's own, from what it is made of (not from any
// tool's tables):
//   pulses per revolution  1 .. 4096 (the encoder's resolution)
//   preset, delta spaces   within ±32768 revolutions of P pulses
//   jog and work speed     1 .. the motor's 3000 rpm through the gearbox:
//                          3000 × P / 60 / gear pulses/s (rpm on the drives
//                          that count in revolutions: 3000 / gear)
//   acceleration, decel.   1 .. full speed within 50 ms (20 × the top speed
//                          per second)
//   jog step               1 .. 65535
//   max following error    1 .. 256 revolutions (0 would fault at once)
//   position window        0 .. the max following error
//   position window time   0 .. 5000 ms
//   Kp / Ki position loop  1 .. 1000 / 0 .. 1000
//   start torque time      0 .. 5000 ms
//   start torque, max cur. 10 .. 8000 mA (the power stage's peak)
//   Kp / Ki current loop   1 .. 2000 / 0 .. 2000
//   counting direction     0 or 1
// P is the pulses per revolution held in RAM at the store pulse (the stored
// one while the new one is rejected); the gear
// ratio is the drive's gearbox (layout 0: its gear ratio register; layout 1:
// the gear code of a geared model's identification word).
#include <cstdint>
#include <map>
#include <optional>

namespace selvane::sim {

class RegisterFile;

class SetupJudge {
public:
    // The setup the register file holds now is the drive's factory setup,
    // and what its store holds at start.
    explicit SetupJudge(const RegisterFile& factory);

    // Acts on the edges of the store and load-defaults bits of a control
    // word written over the line. True when the judgement changed (what the
    // alarm word and the invalid-parameter mask report).
    bool controlWordWritten(uint16_t word, RegisterFile& ram);
    // A restart: RAM takes the stored setup, judged again.
    void restart(RegisterFile& ram);

    // The invalid-parameter mask and alarm bit 0 as the drive reports them.
    uint32_t invalidMask() const { return mask_; }
    bool anyRejected() const { return rejected_; }

    // The value the non-volatile store keeps of a setup register; nothing
    // for any other register.
    std::optional<uint16_t> stored(uint16_t reg) const;

    // The highest jog or work speed the drive takes with the pulses per
    // revolution its registers hold (at least 1).
    static int32_t topSpeedOf(const RegisterFile& ram);

private:
    void judge(const RegisterFile& ram);

    std::map<uint16_t, uint16_t> defaults_;
    std::map<uint16_t, uint16_t> stored_;
    uint16_t word_ = 0x0084;  // as the drive starts
    uint32_t mask_ = 0;
    bool rejected_ = false;
};

}  // namespace selvane::sim
