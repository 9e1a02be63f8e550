#include "params/verdict.h"

#include "drive/status_display.h"

namespace selvane::params {
namespace {

uint32_t maskOfMark(ui::Control mark, int32_t deviceProfile) {
    for (const drive::InvalidParamMark& m : drive::invalidParamMarks())
        if (m.mark == mark) return deviceProfile == 1 ? m.profile1Mask : m.profile0Mask;
    return 0;
}

}  // namespace

Verdict judgeWrite(const std::optional<drive::SetupJudgement>& before, Result commit,
                   const std::optional<drive::SetupJudgement>& after, uint32_t ownMask) {
    if (!commit.ok() || !after) return Verdict::notConfirmed;
    if (!after->invalid) return Verdict::taken;
    if ((after->mask & ownMask) != 0) return Verdict::refusedMarked;
    if (!before) return Verdict::notConfirmedInvalid;
    // Nothing new: bit 0 stood before, and no mark appeared (one may have
    // cleared, as when a new pulses per revolution makes a speed sound).
    const bool nothingNew = before->invalid && (after->mask & ~before->mask) == 0;
    return nothingNew ? Verdict::takenAlreadyInvalid : Verdict::refusedNewInvalid;
}

uint32_t markMaskOf(Param p, int32_t deviceProfile) {
    const auto& mark = parameterInfo(parameterInfo(p).storedAs).mark;
    return mark ? maskOfMark(*mark, deviceProfile) : 0;
}

uint32_t markMaskOf(Selector s, int32_t deviceProfile) {
    // Of the selectors only the counting direction is a setup register the
    // drive judges; its mark stands beside its selector.
    return s == Selector::countDir ? maskOfMark(ui::Control::Circle_DmComplem, deviceProfile) : 0;
}

std::string verdictText(Verdict v) {
    switch (v) {
        case Verdict::taken: return "taken";
        case Verdict::takenAlreadyInvalid:
            return "taken; the drive was already reporting an invalid parameter before this "
                   "write";
        case Verdict::refusedMarked: return "not taken: the drive marks it invalid";
        case Verdict::refusedNewInvalid:
            return "not taken: the drive reports invalid parameters after this write";
        case Verdict::notConfirmed:
            return "not confirmed: the drive's verdict (its alarm word and invalid-parameter "
                   "mask) could not be read";
        case Verdict::notConfirmedInvalid:
            return "not confirmed: the drive reports invalid parameters after this write, and "
                   "what it reported before could not be read";
    }
    return {};
}

}  // namespace selvane::params
