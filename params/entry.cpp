#include "params/entry.h"

#include <array>

#include "common/strict_int.h"
#include "params/target_window.h"

namespace selvane::params {
namespace {

using Kind = EntryShows::Kind;

// The parameters that pulses per revolution re-confirms, in this order: their
// ranges are computed from it.
constexpr std::array<Param, 5> kPulsePerRevDependents{
    Param::jogSpeed, Param::workSpeed, Param::preset, Param::deltaSpacePos, Param::deltaSpaceNeg};

bool showsCachedValueAfterEntry(Param p) {
    return p == Param::target || p == Param::acceleration || p == Param::deceleration ||
           p == Param::posWin;
}

// The entries within one confirmation: what it has shown in one so far,
// else what the caller says stands there.
class Standing {
public:
    Standing(const Entries& entries, const EntryDisplay& display)
        : entries_(entries), display_(display) {}

    Entry operator()(Param p) const {
        const std::optional<EntryShows> shown = display_.last(p);
        if (!shown) return entries_(p);
        // Only a value the drive gave back stands as shown.
        return {shownText(*shown), shown->kind == Kind::fromDrive};
    }

private:
    const Entries& entries_;
    const EntryDisplay& display_;
};

// The drive's judgement before a write: as last read whole, or read now.
std::optional<drive::SetupJudgement> judgementBefore(ParameterIo& io) {
    if (auto known = io.setupJudgement()) return known;
    // A failed read leaves the judgement unknown; the verdict then says so.
    (void)io.readSetupJudgement();
    return io.setupJudgement();
}

Result readInto(Param p, ParameterIo& io, ParameterCache& cache, int32_t modelIndex,
                EntryDisplay& display) {
    const ParameterInfo& info = parameterInfo(parameterInfo(p).storedAs);
    int32_t value = 0;
    const int32_t result = io.readRegister(*info.reg, value);
    if (result == portClosed) return result;
    if (result == 0) {
        storeRead(cache, info.param, value);
        display.shows.push_back({info.param, Kind::fromDrive, value});
        for (const auto& [delta, limit] : {std::pair{Param::deltaSpacePos, Param::limitPos},
                                           std::pair{Param::deltaSpaceNeg, Param::limitNeg}})
            if (info.param == delta)
                display.shows.push_back({limit, Kind::fromDrive, cache.value(limit)});
    } else {
        display.shows.push_back({info.param, Kind::readFailed, 0});
    }
    if (info.param == Param::target)
        display.targetMark = !targetWindow(cache, modelIndex).contains(cache.target);
    return result;
}

// Steps 1 to 4: default, conversion, range test, write, commit and verdict.
// False when the text did not convert (the confirmation ends there).
bool testAndWrite(Param p, const Entry& entry, ParameterIo& io, const ParameterCache& cache,
                  const EntryContext& drive, EntryOutcome& out, EntryDisplay& display) {
    const ParameterInfo& info = parameterInfo(p);
    RuleLookup lookup = entryRule(p, cache, drive);
    if (!lookup.rule) {
        out.status = EntryStatus::noRule;
        out.message = lookup.reason;
        return true;
    }
    out.rule = *lookup.rule;
    const std::string& text = entry.text.empty() ? out.rule.emptyText : entry.text;
    const auto value = tryParseInt(text);
    if (!value) {
        out.status = EntryStatus::conversionError;
        out.message = ConversionError(text).what();
        out.notConverted = p;
        return false;
    }
    if (entry.text.empty()) display.shows.push_back({p, Kind::emptyDefault, *value});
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

EntryOutcome confirm(Param p, const Standing& standing, ParameterIo& io, ParameterCache& cache,
                     const EntryContext& drive, Confirmation how, EntryDisplay& display) {
    EntryOutcome out;
    const Entry entry = standing(p);
    if (how == Confirmation::leave && entry.asShown) {
        out.status = EntryStatus::unchanged;
        return out;
    }
    if (!testAndWrite(p, entry, io, cache, drive, out, display)) return out;

    if (p == Param::preset) {
        // Both limits are distances from the preset, and the target window
        // moves with it.
        // The read-backs show what the drive holds; a failed one shows in
        // its entry as failed.
        for (Param q : {Param::preset, Param::deltaSpacePos, Param::deltaSpaceNeg, Param::target})
            (void)readInto(q, io, cache, drive.modelIndex, display);
    } else if (p == Param::pulsePerRev) {
        for (Param dependent : kPulsePerRevDependents) {
            const EntryOutcome d =
                confirm(dependent, standing, io, cache, drive, Confirmation::leave, display);
            if (d.status == EntryStatus::conversionError || d.chainStopped) {
                out.chainStopped = true;
                out.message = d.message;
                out.notConverted = d.notConverted;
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
        // The read-back shows what the drive holds; a failed one shows in its
        // entry as failed.
        (void)readInto(p, io, cache, drive.modelIndex, display);
    } else {
        // The read-back; a failed one shows in its entry as failed.
        (void)readInto(p, io, cache, drive.modelIndex, display);
    }

    if (showsCachedValueAfterEntry(p))
        display.shows.push_back({p, Kind::fromDrive, cache.value(p)});
    return out;
}

}  // namespace

std::string shownText(const EntryShows& shows) {
    return shows.kind == Kind::readFailed ? std::string(failedReadText) : decimalText(shows.value);
}

std::optional<EntryShows> EntryDisplay::last(Param p) const {
    for (auto it = shows.rbegin(); it != shows.rend(); ++it)
        if (it->param == p) return *it;
    return std::nullopt;
}

ParameterRead readParameter(Param p, ParameterIo& io, ParameterCache& cache, int32_t modelIndex) {
    ParameterRead read;
    read.result = readInto(p, io, cache, modelIndex, read.display);
    return read;
}

TargetWindowRead readTargetWindow(ParameterIo& io, ParameterCache& cache, int32_t modelIndex) {
    TargetWindowRead read;
    for (Param p : {Param::pulsePerRev, Param::preset, Param::limitPos, Param::limitNeg}) {
        const Result r = readInto(p, io, cache, modelIndex, read.display);
        if (!r.ok()) {
            read.result = r;
            read.failed = p;
            return read;
        }
    }
    return read;
}

Entries enteredAlone(Param p, std::string text, const ParameterCache& cache) {
    return [p, text = std::move(text), &cache](Param q) {
        return q == p ? Entry{text, false} : Entry{decimalText(cache.value(q)), true};
    };
}

EntryOutcome enterParameter(Param p, const Entries& entries, ParameterIo& io, ParameterCache& cache,
                            const EntryContext& drive, Confirmation how) {
    EntryDisplay display;
    EntryOutcome out = confirm(p, Standing(entries, display), io, cache, drive, how, display);
    out.display = std::move(display);
    return out;
}

}  // namespace selvane::params
