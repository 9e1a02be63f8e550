#include "params/entry.h"

#include <array>

#include "common/strict_int.h"
#include "params/target_window.h"

namespace selvane::params {
namespace {

constexpr const char* incrementPrefix = "increm. ";

// The parameters that pulses per revolution re-confirms, in this order: their
// ranges are computed from it.
constexpr std::array<Param, 5> kPulsePerRevDependents{
    Param::jogSpeed, Param::workSpeed, Param::preset, Param::deltaSpacePos, Param::deltaSpaceNeg};

bool showsCachedValueAfterEntry(Param p) {
    return p == Param::target || p == Param::acceleration || p == Param::deceleration ||
           p == Param::posWin;
}

// The drive's judgement before a write: as last read whole, or read now.
std::optional<drive::SetupJudgement> judgementBefore(ParameterIo& io) {
    if (auto known = io.setupJudgement()) return known;
    // A failed read leaves the judgement unknown; the verdict then says so.
    (void)io.readSetupJudgement();
    return io.setupJudgement();
}

// Steps 1 to 4: default, conversion, range test, write, commit and verdict.
// False when the text did not convert (the confirmation ends there).
bool testAndWrite(Param p, ParameterIo& io, const ParameterCache& cache, const EntryContext& drive,
                  EntryOutcome& out) {
    const ParameterInfo& info = parameterInfo(p);
    RuleLookup lookup = entryRule(p, cache, drive);
    if (!lookup.rule) {
        out.status = EntryStatus::noRule;
        out.message = lookup.reason;
        return true;
    }
    out.rule = *lookup.rule;
    std::string text = io.text(info.field);
    if (text.empty()) {
        text = out.rule.emptyText;
        io.setText(info.field, text);
    }
    const auto value = tryParseInt(text);
    if (!value) {
        out.status = EntryStatus::conversionError;
        out.message = ConversionError(text).what();
        io.showConversionError(info.field, out.message);
        return false;
    }
    out.value = *value;
    if (!out.rule.accepts(*value)) {
        out.status = EntryStatus::outOfRange;
        return true;
    }
    const ParameterInfo& stored = parameterInfo(info.storedAs);
    const int32_t toWrite =
        info.reg ? *value : deltaForLimit(*value, cache.preset);  // a limit: its distance
    const std::optional<drive::SetupJudgement> before = judgementBefore(io);
    out.writeResult = io.writeRegister(*stored.reg, toWrite);
    out.status = out.writeResult == 0 ? EntryStatus::written : EntryStatus::writeFailed;
    if (out.writeResult != 0) return true;
    out.commitResult = io.storeParameters();
    out.verdict = judgeWrite(before, out.commitResult, io.setupJudgement(),
                             markMaskOf(p, drive.deviceProfile));
    return true;
}

bool unchangedSinceShown(Param p, ParameterIo& io) {
    const auto& shown = io.shownFromDrive(p);
    return shown && io.text(parameterInfo(p).field) == *shown;
}

EntryOutcome confirm(Param p, ParameterIo& io, ParameterCache& cache, const EntryContext& drive,
                     Confirmation how) {
    EntryOutcome out;
    if (how == Confirmation::leave && unchangedSinceShown(p, io)) {
        out.status = EntryStatus::unchanged;
        return out;
    }
    if (!testAndWrite(p, io, cache, drive, out)) return out;

    if (p == Param::preset) {
        // Both limits are distances from the preset, and the target window
        // moves with it.
        // The read-backs show what the drive holds; a failed one shows
        // " - - - " in its field.
        for (Param q : {Param::preset, Param::deltaSpacePos, Param::deltaSpaceNeg, Param::target})
            (void)readParameter(q, io, cache, drive.modelIndex);
    } else if (p == Param::pulsePerRev) {
        for (Param dependent : kPulsePerRevDependents) {
            const EntryOutcome d = confirm(dependent, io, cache, drive, Confirmation::leave);
            if (d.status == EntryStatus::conversionError || d.chainStopped) {
                out.chainStopped = true;
                out.message = d.message;
                return out;
            }
            if (d.status == EntryStatus::written)
                out.dependentsWritten.emplace_back(dependent, d.verdict);
        }
        // Every value written above was committed on its own: no further
        // store pulse. The drive judged the dependents with the new pulses
        // per revolution at those commits.
        if (const auto& j = io.setupJudgement(); j && j->invalid)
            for (Param dependent : kPulsePerRevDependents)
                if ((j->mask & markMaskOf(dependent, drive.deviceProfile)) != 0)
                    out.dependentsRefused.push_back(dependent);
        // The read-back shows what the drive holds; a failed one shows
        // " - - - " in its field.
        (void)readParameter(p, io, cache, drive.modelIndex);
    } else {
        // The read-back; a failed one shows " - - - " in its field.
        (void)readParameter(p, io, cache, drive.modelIndex);
    }

    if (showsCachedValueAfterEntry(p)) {
        const std::string text = decimalText(cache.value(p));
        io.setText(parameterInfo(p).field, text);
        io.noteShownFromDrive(p, text);
    }
    return out;
}

}  // namespace

Result readParameter(Param p, ParameterIo& io, ParameterCache& cache, int32_t modelIndex) {
    const ParameterInfo& info = parameterInfo(parameterInfo(p).storedAs);
    int32_t value = 0;
    const int32_t result = io.readRegister(*info.reg, value);
    if (result == portClosed) return result;
    if (result == 0) {
        storeRead(cache, info.param, value);
        const std::string text = decimalText(value);
        io.setText(info.field, text);
        io.noteShownFromDrive(info.param, text);
        for (const auto& [delta, limit] : {std::pair{Param::deltaSpacePos, Param::limitPos},
                                           std::pair{Param::deltaSpaceNeg, Param::limitNeg}}) {
            if (info.param != delta) continue;
            const std::string limitText = decimalText(cache.value(limit));
            io.setText(parameterInfo(limit).field, limitText);
            io.noteShownFromDrive(limit, limitText);
        }
        if (info.param == Param::jogStepLenght)
            io.setText(ui::Control::Label_vediIncremento, incrementPrefix + text);
    } else {
        io.setText(info.field, failedReadText);
        io.noteShownFromDrive(info.param, std::nullopt);
    }
    if (info.param == Param::target)
        io.setVisible(*info.mark, !targetWindow(cache, modelIndex).contains(cache.target));
    return result;
}

TargetWindowRead readTargetWindow(ParameterIo& io, ParameterCache& cache, int32_t modelIndex) {
    for (Param p : {Param::pulsePerRev, Param::preset, Param::limitPos, Param::limitNeg}) {
        const Result r = readParameter(p, io, cache, modelIndex);
        if (!r.ok()) return {r, p};
    }
    return {};
}

EntryOutcome enterParameter(Param p, ParameterIo& io, ParameterCache& cache,
                            const EntryContext& drive, Confirmation how) {
    return confirm(p, io, cache, drive, how);
}

}  // namespace selvane::params
