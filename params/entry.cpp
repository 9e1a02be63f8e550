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

// Steps 1 to 4: default, conversion, range test, write and commit. False when
// the text did not convert (the confirmation ends there).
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
    out.writeResult = io.writeRegister(*stored.reg, toWrite);
    out.status = out.writeResult == 0 ? EntryStatus::written : EntryStatus::writeFailed;
    if (out.writeResult == 0) io.storeParameters();
    return true;
}

EntryOutcome confirm(Param p, ParameterIo& io, ParameterCache& cache, const EntryContext& drive) {
    EntryOutcome out;
    if (!testAndWrite(p, io, cache, drive, out)) return out;

    if (p == Param::preset) {
        // Both limits are distances from the preset, and the target window
        // moves with it.
        for (Param q : {Param::preset, Param::deltaSpacePos, Param::deltaSpaceNeg, Param::target})
            readParameter(q, io, cache, drive.modelIndex);
    } else if (p == Param::pulsePerRev) {
        for (Param dependent : kPulsePerRevDependents) {
            const EntryOutcome d = confirm(dependent, io, cache, drive);
            if (d.status == EntryStatus::conversionError || d.chainStopped) {
                out.chainStopped = true;
                out.message = d.message;
                return out;
            }
        }
        io.storeParameters();
        readParameter(p, io, cache, drive.modelIndex);
    } else {
        readParameter(p, io, cache, drive.modelIndex);
    }

    if (showsCachedValueAfterEntry(p))
        io.setText(parameterInfo(p).field, decimalText(cache.value(p)));
    return out;
}

}  // namespace

int32_t readParameter(Param p, ParameterIo& io, ParameterCache& cache, int32_t modelIndex) {
    const ParameterInfo& info = parameterInfo(parameterInfo(p).storedAs);
    int32_t value = 0;
    const int32_t result = io.readRegister(*info.reg, value);
    if (result == portClosed) return result;
    if (result == 0) {
        storeRead(cache, info.param, value);
        const std::string text = decimalText(value);
        io.setText(info.field, text);
        if (info.param == Param::deltaSpacePos)
            io.setText(parameterInfo(Param::limitPos).field, decimalText(cache.limitPos));
        if (info.param == Param::deltaSpaceNeg)
            io.setText(parameterInfo(Param::limitNeg).field, decimalText(cache.limitNeg));
        if (info.param == Param::jogStepLenght)
            io.setText(ui::Control::Label_vediIncremento, incrementPrefix + text);
    } else {
        io.setText(info.field, failedReadText);
    }
    if (info.param == Param::target)
        io.setVisible(*info.mark, !targetWindow(cache, modelIndex).contains(cache.target));
    return result;
}

EntryOutcome enterParameter(Param p, ParameterIo& io, ParameterCache& cache,
                            const EntryContext& drive) {
    return confirm(p, io, cache, drive);
}

}  // namespace selvane::params
