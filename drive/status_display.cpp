#include "drive/status_display.h"

#include "ui/word_bits.h"

namespace selvane::drive {
namespace {

using C = ui::Control;

using ui::WordBitRow;

const WordBitRow& rowOf(const std::vector<WordBitRow>& rows, int bit) {
    const WordBitRow* row = ui::rowOfBit(rows, bit);
    return row != nullptr ? *row : rows.front();  // callers name bits of the tables
}

void paintRow(std::vector<Paint>& out, const WordBitRow& row, const WordBits& bits) {
    const uint32_t whenSet = row.trouble ? indicator::red : indicator::green;
    const uint32_t colour = bits[static_cast<std::size_t>(row.bit)] != 0 ? whenSet : indicator::off;
    for (C c : row.indicators) out.emplace_back(c, colour);
}

}  // namespace

WordBits bitsOf(uint16_t word) {
    WordBits bits{};
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<uint8_t>((static_cast<unsigned>(word) >> i) & 1U);
    return bits;
}

StatusPaint statusPaint(const WordBits& statusBits, const WordBits& alarmBits,
                        bool detailsPageShown) {
    StatusPaint p;
    // The details page first, in table order: every alarm row, then the
    // status rows that only that page shows.
    if (detailsPageShown) {
        for (const WordBitRow& r : ui::alarmWordRows())
            if (r.detailsOnly) paintRow(p.fills, r, alarmBits);
        for (const WordBitRow& r : ui::statusWordRows())
            if (r.detailsOnly) paintRow(p.fills, r, statusBits);
    }
    // Then what both pages show: the target alarm, in position, the two
    // software limits, the alarm flag with the banner, running.
    paintRow(p.fills, rowOf(ui::alarmWordRows(), 5), alarmBits);
    for (int bit : {0, 3, 4, 5, 6}) paintRow(p.fills, rowOf(ui::statusWordRows(), bit), statusBits);
    p.banner = statusBits[5] != 0 ? Banner::Blink : Banner::Stop;
    return p;
}

const std::vector<ui::Control>& statusIndicators() {
    // Circle1..Circle31 and Circle39..Circle42: every indicator of the
    // status and alarm tables (Circle32..Circle38 are schedule and target
    // marks, Circle43 is never shown).
    static const std::vector<ui::Control> all = {
        C::Circle1,  C::Circle2,  C::Circle3,  C::Circle4,  C::Circle5,  C::Circle6,  C::Circle7,
        C::Circle8,  C::Circle9,  C::Circle10, C::Circle11, C::Circle12, C::Circle13, C::Circle14,
        C::Circle15, C::Circle16, C::Circle17, C::Circle18, C::Circle19, C::Circle20, C::Circle21,
        C::Circle22, C::Circle23, C::Circle24, C::Circle25, C::Circle26, C::Circle27, C::Circle28,
        C::Circle29, C::Circle30, C::Circle31, C::Circle39, C::Circle40, C::Circle41, C::Circle42,
    };
    return all;
}

const std::vector<InvalidParamMark>& invalidParamMarks() {
    static const std::vector<InvalidParamMark> marks = {
        {C::Circle_DmDistGiro, 0x2, 0x2},
        {C::Circle_DmAccel, 0x4, 0x80},
        {C::Circle_DmDecel, 0x8, 0x100},
        {C::Circle_DmDeltaP, 0x10, 0x200},
        {C::Circle_DmDeltaN, 0x20, 0x400},
        {C::Circle_DmVelJog, 0x40, 0x800},
        {C::Circle_DmVelFeed, 0x80, 0x1000},
        {C::Circle_DmTimeCorrSpunto, 0, 0x2000},
        {C::Circle_DmComplem, 0x100, 0x4000},
        {C::Circle_DmCorrMax, 0, 0x20000},
        {C::Circle_DmCorrSpunto, 0, 0x40000},
        {C::Circle_DmRatio, 0, 0x80000},
        {C::Circle_DmJogVal, 0x400, 0x100000},
        {C::Circle_DmPresetVal, 0x200, 0x4000000},
        {C::Circle_DmKp, 0x800, 0},
        {C::Circle_DmKi, 0x1000, 0},
        {C::Circle_DmTollTime, 0x2000, 0},
        {C::Circle_DmMaxFollErr, 0x4000, 0},
    };
    return marks;
}

InvalidParamMasks invalidParamMasksFor(int32_t deviceProfile) {
    InvalidParamMasks masks;
    for (const InvalidParamMark& m : invalidParamMarks())
        masks.emplace_back(m.mark, deviceProfile == 1 ? m.profile1Mask : m.profile0Mask);
    return masks;
}

std::vector<std::pair<ui::Control, bool>> invalidParamVisibility(const InvalidParamMasks& masks,
                                                                 uint32_t invalidParams) {
    std::vector<std::pair<ui::Control, bool>> out;
    for (const auto& [mark, mask] : masks) out.emplace_back(mark, (invalidParams & mask) != 0);
    return out;
}

}  // namespace selvane::drive
