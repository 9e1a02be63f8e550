/*
 * Plays the drive's own check of its setup. controlWordWritten looks for rising bits against the
 * last control word, puts the defaults into RAM if asked, and then has judge go through the setup
 * table. judge works out the hardware from the identification word, gets limits for each value
 * from limitsOf, and copies what fits into stored_. The refused ones are gathered in mask_ and
 * rejected_, which are built anew each time. The constructor fills defaults_ and stored_, on which
 * the later calls rely.
 */
#include "sim/setup_judge.h"

#include <algorithm>

#include "sim/drive_model.h"

namespace selvane::sim {
namespace {

constexpr uint16_t kStoreBit = 1U << 9;
constexpr uint16_t kLoadDefaultsBit = 1U << 10;

// What the drive is made of.
constexpr int64_t kEncoderPulses = 4096;         // per motor revolution, at most
constexpr int64_t kPositionRevolutions = 32768;  // the position range, either side
constexpr int64_t kMotorMaxRpm = 3000;
constexpr int64_t kRampsPerSecond = 20;  // full speed in no less than 50 ms
constexpr int64_t kFollowingErrorRevolutions = 256;
constexpr int64_t kSettleTimeMaxMs = 5000;
constexpr int64_t kTorqueBoostMaxMs = 5000;
constexpr int64_t kPeakCurrentMa = 8000;
// The gearboxes of the geared layout-1 model, by gear code 1..4.
constexpr int64_t kGearboxes[] = {12, 24, 48, 92};

// The setup registers and the bit of the invalid-parameter mask each one has
// in layout 1 and layout 0 (0: none in that layout). A register the layout
// lacks is not part of its setup.
struct SetupRegister {
    // The same string is looked up by registerPlace and namedValue and compared in limitsOf, so
    // its spelling must stay alike everywhere, "jogStepLenght" included.
    const char* name;
    uint32_t maskProfile1;
    uint32_t maskProfile0;
};
// clang-format off
constexpr SetupRegister kSetup[] = {
    {"pulsePerRev",   0x0002, 0x0000002},
    {"posWin",        0x0000, 0x0000000},
    {"posWinTime",    0x2000, 0x0000000},
    {"maxFollErr",    0x4000, 0x0000000},
    {"kpPosLoop",     0x0800, 0x0000000},
    {"kiPosLoop",     0x1000, 0x0000000},
    {"acceleration",  0x0004, 0x0000080},
    {"deceleration",  0x0008, 0x0000100},
    {"deltaSpacePos", 0x0010, 0x0000200},
    {"deltaSpaceNeg", 0x0020, 0x0000400},
    {"jogSpeed",      0x0040, 0x0000800},
    {"workSpeed",     0x0080, 0x0001000},
    {"startTorqTime", 0x0000, 0x0002000},
    {"countDir",      0x0100, 0x0004000},
    {"kpCurrLoop",    0x0000, 0x0000000},
    {"kiCurrLoop",    0x0000, 0x0000000},
    {"maxCurr",       0x0000, 0x0020000},
    {"startTorq",     0x0000, 0x0040000},
    {"preset",        0x0200, 0x4000000},
    {"jogStepLenght", 0x0400, 0x0100000},
};
// clang-format on

struct Limits {
    // Both ends are allowed values; a low above high lets nothing pass.
    int64_t low;
    int64_t high;
};

// The drive's own hardware as its registers tell it.
struct Hardware {
    int64_t pulsesPerRev = 1;
    int64_t gear = 1;
    bool countsRevolutions = false;  // speeds in rpm, ramps in rev/s²
};

// For layout 1 the word 0x3032 gives model bits 3 and gear code 3, hence the gearbox 48. An
// identification register that cannot be read counts as 0.
Hardware hardwareOf(const RegisterFile& ram, int64_t pulsesPerRev) {
    Hardware h;
    h.pulsesPerRev = pulsesPerRev;
    const uint16_t idWord = ram.get(RegisterKind::Input, ram.idWordRegister()).value_or(0);
    const int modelBits = idWord >> 12;
    if (ram.profile() == 0) {
        h.countsRevolutions = modelBits == 4;
        // The ratio is a divisor later, so a register holding 0 counts as 1.
        h.gear = std::max<int64_t>(1, namedValue(ram, "gearRatio", RegisterKind::Holding));
    } else {
        h.countsRevolutions = modelBits == 1 || modelBits == 2;
        const int gearCode = (idWord >> 4) & 0x7;
        // The range test also guards the array index; with any other code the gear stays 1.
        if (modelBits == 3 && gearCode >= 1 && gearCode <= 4) h.gear = kGearboxes[gearCode - 1];
    }
    return h;
}

int64_t topSpeed(const Hardware& h) {
    if (h.countsRevolutions) return kMotorMaxRpm / h.gear;
    // Multiplies before dividing to lose less to rounding: with 1024 pulses and gear 48, 3000 *
    // 1024 / 60 = 51200, and 51200 / 48 gives 1066. A small pulse count behind a large gear can
    // give 0, which is why limitsOf raises its upper limits to at least 1.
    return kMotorMaxRpm * h.pulsesPerRev / 60 / h.gear;
}

Limits limitsOf(std::string_view name, const RegisterFile& ram, const Hardware& h) {
    const int64_t P = h.pulsesPerRev;
    const int64_t range = kPositionRevolutions * P;
    if (name == "pulsePerRev") return {1, kEncoderPulses};
    if (name == "preset") return {-range, range};
    if (name == "deltaSpacePos" || name == "deltaSpaceNeg") return {0, range};
    if (name == "jogSpeed" || name == "workSpeed") return {1, std::max<int64_t>(1, topSpeed(h))};
    if (name == "acceleration" || name == "deceleration") {
        // Ramps count per second while a top speed in rpm counts per minute, hence the division by
        // 60. With gear 47 that is 50 / 47 = 1, so the limit is 20; in pulses, a top speed of 1066
        // gives 21320.
        const int64_t perSecond = h.countsRevolutions ? kMotorMaxRpm / 60 / h.gear : topSpeed(h);
        return {1, std::max<int64_t>(1, kRampsPerSecond * perSecond)};
    }
    if (name == "jogStepLenght") return {1, 65535};
    if (name == "maxFollErr") return {1, kFollowingErrorRevolutions * P};
    // The upper end is the maxFollErr now in RAM, not the stored one, so the two values are
    // compared as written together.
    if (name == "posWin") return {0, namedValue(ram, "maxFollErr", RegisterKind::Holding)};
    if (name == "posWinTime") return {0, kSettleTimeMaxMs};
    if (name == "kpPosLoop") return {1, 1000};
    if (name == "kiPosLoop") return {0, 1000};
    if (name == "startTorqTime") return {0, kTorqueBoostMaxMs};
    if (name == "startTorq" || name == "maxCurr") return {10, kPeakCurrentMa};
    if (name == "kpCurrLoop") return {1, 2000};
    if (name == "kiCurrLoop") return {0, 2000};
    if (name == "countDir") return {0, 1};
    // An empty range, so a name added to kSetup without a line here is refused at every value.
    return {0, -1};  // not a setup register
}

// A bit that stays set does not count again; it must be written as 0 before it can rise once more.
bool rising(uint16_t before, uint16_t after, uint16_t bit) {
    return (before & bit) == 0 && (after & bit) != 0;
}

// Visits the registers of each setup value the layout has.
template <typename Visit>
void forEachSetupRegister(int profile, Visit visit) {
    for (const SetupRegister& s : kSetup) {
        const auto place = registerPlace(s.name, RegisterKind::Holding, profile);
        if (!place) continue;
        // A value wider than one register is visited register by register, from its first one up.
        for (int i = 0; i < place->width; ++i) visit(s, static_cast<uint16_t>(place->reg + i));
    }
}

}  // namespace

SetupJudge::SetupJudge(const RegisterFile& factory) {
    forEachSetupRegister(factory.profile(), [&](const SetupRegister&, uint16_t reg) {
        defaults_[reg] = factory.get(RegisterKind::Holding, reg).value_or(0);
    });
    // From here on stored_ has an entry for each setup register of the layout, so a value that is
    // refused at the first store pulse still has an earlier one to fall back on.
    stored_ = defaults_;
}

void SetupJudge::judge(const RegisterFile& ram) {
    // The other values are judged with the pulses per revolution the drive
    // will work with: the new one when it is taken, else the stored one.
    const auto ppr = registerPlace("pulsePerRev", RegisterKind::Holding, ram.profile());
    const int64_t written = namedValue(ram, "pulsePerRev", RegisterKind::Holding);
    // The bounds are those limitsOf gives pulsePerRev, so the new count is used here exactly when
    // the loop below accepts it. With 5000 written and 1024 stored, the others are judged with
    // 1024.
    const int64_t pulsesPerRev = written >= 1 && written <= kEncoderPulses
                                     ? written
                                     : std::max<int64_t>(1, stored_[ppr->reg]);
    const Hardware h = hardwareOf(ram, pulsesPerRev);
    // Cleared first, so a value that has been put right no longer shows.
    mask_ = 0;
    rejected_ = false;
    for (const SetupRegister& s : kSetup) {
        const auto place = registerPlace(s.name, RegisterKind::Holding, ram.profile());
        if (!place) continue;
        const Limits l = limitsOf(s.name, ram, h);
        const int32_t value = namedValue(ram, s.name, RegisterKind::Holding);
        if (value >= l.low && value <= l.high) {
            // Copies all registers of the value together, so a wide value is never stored in part.
            for (int i = 0; i < place->width; ++i) {
                const auto reg = static_cast<uint16_t>(place->reg + i);
                stored_[reg] = ram.get(RegisterKind::Holding, reg).value_or(0);
            }
            continue;
        }
        // Not committed: the store keeps the value it had.
        rejected_ = true;
        // In layout 1, a refused jogSpeed and preset give 0x0040 | 0x0200 = 0x0240. A zero mask
        // adds nothing here, which is why rejected_ is kept apart.
        mask_ |= ram.profile() == 0 ? s.maskProfile0 : s.maskProfile1;
    }
}

bool SetupJudge::controlWordWritten(uint16_t word, RegisterFile& ram) {
    const uint16_t before = word_;
    // Remembered before any return, so words without either bit count too: they are what lets the
    // next pulse be seen as rising.
    word_ = word;
    // Comes before the store bit, so a word that raises both loads the defaults and commits them
    // in one go. Loading alone changes RAM but not the judgement, and returns false.
    if (rising(before, word, kLoadDefaultsBit))
        for (const auto& [reg, value] : defaults_) ram.set(RegisterKind::Holding, reg, value);
    if (!rising(before, word, kStoreBit)) return false;
    const uint32_t maskBefore = mask_;
    const bool rejectedBefore = rejected_;
    judge(ram);
    // Both are compared, because refusing a value without a mask bit changes rejected_ alone. New
    // values may have been stored even when this is false.
    return mask_ != maskBefore || rejected_ != rejectedBefore;
}

void SetupJudge::restart(RegisterFile& ram) {
    for (const auto& [reg, value] : stored_) ram.set(RegisterKind::Holding, reg, value);
    // Stored values can still be refused together. With gear 48, a workSpeed of 1000 fits 1024
    // pulses (top 1066); if 100 pulses are stored later, the top is 104, the old 1000 stays in the
    // store, and it is refused again here.
    judge(ram);
}

int32_t SetupJudge::topSpeedOf(const RegisterFile& ram) {
    const int64_t pulsesPerRev = namedValue(ram, "pulsePerRev", RegisterKind::Holding);
    const Limits l =
        limitsOf("workSpeed", ram, hardwareOf(ram, std::max<int64_t>(1, pulsesPerRev)));
    // Capped at the most a 16-bit register can hold: 4096 pulses without a gear would give 204800.
    return static_cast<int32_t>(std::min<int64_t>(l.high, 65535));
}

std::optional<uint16_t> SetupJudge::stored(uint16_t reg) const {
    // A lookup that adds no entry, unlike the index operator; restart writes every entry of
    // stored_ to RAM.
    const auto it = stored_.find(reg);
    if (it == stored_.end()) return std::nullopt;
    return it->second;
}

}  // namespace selvane::sim
