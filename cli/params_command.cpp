#include "cli/params_command.h"

#include <algorithm>
#include <ostream>

#include "cli/command_words.h"
#include "cli/drive_session.h"
#include "cli/headless_parameters.h"
#include "cli/several_drives.h"
#include "common/file_access.h"
#include "common/strict_int.h"
#include "drive/identity.h"
#include "drive/status_display.h"
#include "params/backup.h"
#include "params/drive_options.h"
#include "params/drive_parameter_io.h"
#include "params/drive_setup.h"
#include "params/entry.h"
#include "params/parameter_table.h"
#include "params/restore_review.h"
#include "params/selectors.h"
#include "params/verdict.h"

namespace selvane::cli {
namespace {

using params::Param;

// A page word: the page codes it shows (0 for the target of the main page).
std::optional<std::vector<int>> pagesOf(const std::string& word) {
    if (word == "normal") return std::vector<int>{3};
    if (word == "advanced") return std::vector<int>{4};
    if (word == "extended") return std::vector<int>{8};
    if (word == "all") return std::vector<int>{2, 3, 4, 8};
    return std::nullopt;
}

params::EntryContext contextOf(const DriveSession& s) {
    return params::entryContextOf(s.identity, s.link.map);
}

bool inLayout(Param p, const DriveSession& s) {
    return params::paramInLayout(p, s.identity.deviceProfile);
}

bool shown(params::Selector sel, const DriveSession& s) {
    return params::selectorShown(sel, s.identity.modelIndex, s.identity.brakeVariant != 0);
}

struct Connected {
    DriveSession& session;
    HeadlessParameters io;
    params::DriveOptions options;
    params::ParameterCache cache;
    std::atomic<uint16_t> lastControlWord{0};

    explicit Connected(DriveSession& s)
        : session(s), io(s), options(s.link, s.commands, lastControlWord) {}

    params::ParameterRead read(Param p) {
        return params::readParameter(p, io, cache, session.identity.modelIndex);
    }
};

// The drive's judgement as last read whole, reading it when unknown.
std::optional<drive::SetupJudgement> judgementNow(Connected& c) {
    if (auto j = c.io.setupJudgement()) return j;
    // A failed read leaves it unknown; the callers say so.
    (void)c.io.readSetupJudgement();
    return c.io.setupJudgement();
}

// Names the written value's verdict on err unless it was taken cleanly;
// false when it was not taken.
bool reportVerdict(const std::string& what, params::Verdict v, std::ostream& err) {
    if (v == params::Verdict::taken) return true;
    err << "params: " << what << ": " << params::verdictText(v) << '\n';
    return params::isTaken(v);
}

std::string names(const std::vector<Param>& ps) {
    std::string out;
    for (Param p : ps)
        out += (out.empty() ? "" : ", ") + std::string(params::parameterInfo(p).cliName);
    return out;
}

int show(Connected& c, const std::string& pageWord, std::ostream& out, std::ostream& err) {
    DriveSession& s = c.session;
    bool failed = false;
    const std::vector<int> pages = *pagesOf(pageWord);
    // The values the ranges and limits are computed from come first.
    for (Param p : {Param::pulsePerRev, Param::preset}) (void)c.read(p);
    for (int page : pages) {
        for (const params::ParameterInfo& info : params::parameterTable()) {
            if (info.page != page || !inLayout(info.param, s)) continue;
            const params::ParameterRead read = c.read(info.param);
            if (!read.result.ok()) {
                err << "params: reading " << info.cliName << " failed: " << s.describe(read.result)
                    << '\n';
                failed = true;
                continue;
            }
            out << info.cliName << ' ' << params::shownText(*read.display.last(info.param)) << '\n';
        }
        for (const params::SelectorInfo& info : params::selectorTable()) {
            if (info.page != page || !shown(info.selector, s)) continue;
            int item = -1;
            const int32_t r =
                params::readSelector(info.selector, s.identity.modelIndex, c.options, item);
            if (r != 0 || item < 0 || item > 1) {
                err << "params: reading " << info.cliName << " failed: " << s.describe(r) << '\n';
                failed = true;
                continue;
            }
            out << info.cliName << ' ' << info.words[item] << '\n';
        }
    }
    return failed ? 1 : 0;
}

// What the entry rules compute with, the fields that a change of pulses per
// revolution confirms again, and the value itself, as the drive holds them;
// false having said which could not be read.
bool readForEntry(Connected& c, Param p, std::ostream& err) {
    for (Param q : {Param::pulsePerRev, Param::preset, Param::deltaSpacePos, Param::deltaSpaceNeg,
                    Param::jogSpeed, Param::workSpeed, Param::target, p}) {
        const Result r = c.read(q).result;
        if (!r.ok()) {
            err << "params: reading " << params::parameterInfo(q).cliName
                << " failed: " << c.session.describe(r) << "; nothing written\n";
            return false;
        }
    }
    return true;
}

// False, having said why, when the entry wrote nothing the drive can judge.
bool entryWritten(const params::EntryOutcome& entry, const std::string& what, DriveSession& s,
                  std::ostream& err) {
    switch (entry.status) {
        case params::EntryStatus::written: break;
        case params::EntryStatus::unchanged: break;  // not with Enter
        case params::EntryStatus::outOfRange:
            err << "params: " << what << " is outside " << entry.rule.lower << ".."
                << entry.rule.upper << "; nothing written\n";
            return false;
        case params::EntryStatus::noRule:
            err << "params: no value is accepted (" << entry.message << "); nothing written\n";
            return false;
        case params::EntryStatus::writeFailed:
            err << "params: the write of " << what
                << " was not confirmed (it may or may not have reached the drive): "
                << s.describe(entry.writeResult) << '\n';
            return false;
        case params::EntryStatus::conversionError:
            err << "params: " << entry.message << "; nothing written\n";
            return false;
    }
    return true;
}

// The value as the drive holds it now, then the verdict on it and on the
// values that depend on it; true when the drive took them all.
bool reportTaken(const params::ParameterInfo& info, const std::string& entered,
                 const params::EntryOutcome& entry, const std::string& what, std::ostream& out,
                 std::ostream& err) {
    // What the drive holds after the read-back; as entered when nothing was
    // read (the port had closed).
    const std::optional<params::EntryShows> shown = entry.display.last(info.param);
    const bool readBackFailed = shown && shown->kind == params::EntryShows::Kind::readFailed;
    const std::string held = shown ? params::shownText(*shown) : entered;
    if (readBackFailed) {
        err << "params: " << what << " was written, but reading it back failed\n";
    } else {
        out << info.cliName << ' ' << held << '\n';
    }
    bool taken = reportVerdict(what, entry.verdict, err) && !readBackFailed;
    for (const auto& [dependent, verdict] : entry.dependentsWritten)
        taken = reportVerdict(params::parameterInfo(dependent).cliName, verdict, err) && taken;
    if (!entry.dependentsRefused.empty()) {
        err << "params: with " << info.cliName << ' ' << held << " the drive marks "
            << names(entry.dependentsRefused)
            << " invalid: " << (entry.dependentsRefused.size() == 1 ? "it was" : "they were")
            << " not taken\n";
        taken = false;
    }
    return taken;
}

int setParameter(Connected& c, Param p, const std::string& valueText, std::ostream& out,
                 std::ostream& err) {
    DriveSession& s = c.session;
    const params::ParameterInfo& info = params::parameterInfo(p);
    if (!inLayout(p, s)) {
        err << "params: " << info.cliName << " does not exist on this drive; nothing written\n";
        return 1;
    }
    const auto value = tryParseInt(valueText);
    if (!value) {
        err << "params: " << ConversionError(valueText, info.cliName).what()
            << "; nothing written\n";
        return 1;
    }
    if (!readForEntry(c, p, err)) return 1;
    // A value the drive holds already, in a setup it judges sound, is not
    // written and committed again.
    const std::optional<drive::SetupJudgement> before = judgementNow(c);
    if (c.cache.value(p) == *value && before && !before->invalid) {
        out << info.cliName << ' ' << c.cache.value(p) << '\n';
        err << "params: the drive holds " << info.cliName << ' ' << *value
            << " already; nothing written\n";
        return 0;
    }
    const params::EntryOutcome entry = params::enterParameter(
        p, params::enteredAlone(p, valueText, c.cache), c.io, c.cache, contextOf(s));
    const std::string what = std::string(info.cliName) + ' ' + std::to_string(*value);
    if (!entryWritten(entry, what, s, err)) return 1;
    if (entry.chainStopped) {
        err << "params: " << entry.message
            << "; the values that depend on pulses per revolution were not all confirmed\n";
        return 1;
    }
    return reportTaken(info, valueText, entry, what, out, err) ? 0 : 1;
}

int setSelector(Connected& c, params::Selector sel, const std::string& word, std::ostream& out,
                std::ostream& err) {
    DriveSession& s = c.session;
    const params::SelectorInfo& info = params::selectorInfo(sel);
    const std::optional<int> item = params::selectorItemByWord(sel, word);
    if (!item) {
        err << "params: " << info.cliName << " is " << info.words[0] << " or " << info.words[1]
            << ", not " << word << "; nothing written\n";
        return 1;
    }
    if (!shown(sel, s)) {
        err << "params: " << info.cliName << " does not exist on this drive; nothing written\n";
        return 1;
    }
    const params::SelectorChange change =
        params::changeSelector(sel, *item, c.io, c.options, s.identity.deviceProfile);
    if (!change.write.ok()) {
        err << "params: the write of " << info.cliName << ' ' << info.words[*item]
            << " was not confirmed (it may or may not have reached the drive): "
            << s.describe(change.write) << '\n';
        return 1;
    }
    int held = -1;
    const int32_t r = params::readSelector(sel, s.identity.modelIndex, c.options, held);
    if (r != 0 || held < 0 || held > 1) {
        err << "params: " << info.cliName << ' ' << info.words[*item]
            << " was written, but reading it back failed: " << s.describe(r) << '\n';
        return 1;
    }
    out << info.cliName << ' ' << info.words[held] << '\n';
    bool taken = held == *item;
    if (!taken)
        err << "params: the drive holds " << info.cliName << ' ' << info.words[held] << ", not "
            << info.words[*item] << '\n';
    if (change.verdict)
        taken = reportVerdict(std::string(info.cliName) + ' ' + info.words[*item], *change.verdict,
                              err) &&
                taken;
    return taken ? 0 : 1;
}

// The whole setup as the drive holds it; false with the reasons on err.
bool readSetup(Connected& c, params::DriveSetupRead& setup, std::ostream& err) {
    setup = params::readDriveSetup(c.io, c.options, c.session.identity);
    for (const params::ValueFailure& f : setup.failures)
        err << "params: reading " << f.name
            << " failed: " << (f.problem.empty() ? c.session.describe(f.result) : f.problem)
            << '\n';
    return setup.failures.empty();
}

int save(Connected& c, const std::string& path, std::ostream& out, std::ostream& err) {
    params::DriveSetupRead setup;
    if (!readSetup(c, setup, err)) {
        err << "params: the setup could not be read whole; no file written\n";
        return 1;
    }
    const ReplaceOutcome saved = replaceFileContents(path, params::writeBackup(setup.backup));
    if (!saved.ok) {
        err << "params: " << path << " was not saved: " << describeReplace(saved) << '\n';
        return 1;
    }
    out << "saved " << path << '\n';
    // A backup is wanted when the drive is replaced; say now which of its
    // values a load would refuse, not then.
    const std::vector<std::string> outside =
        params::valuesOutsideRules(setup.backup, contextOf(c.session));
    if (outside.empty()) return 0;
    for (const std::string& o : outside)
        err << "params: warning: " << o
            << ": params load refuses it on a drive that holds "
               "another value\n";
    return savedWithWarnings;
}

int dryRun(const params::RestorePlan& plan, const params::Backup& present, std::ostream& out) {
    const std::vector<params::PlannedChange> changes = params::plannedChanges(plan, present);
    for (const params::PlannedChange& c : changes)
        out << c.name << ' ' << c.driveValue << " -> " << c.fileValue << '\n';
    out << changes.size() << " change" << (changes.size() == 1 ? "" : "s")
        << "; nothing written (dry run)\n";
    return 0;
}

// A restore that stopped halfway: what reached the drive, what did not.
void reportStop(const params::RestoreReport& report, DriveSession& s, const std::string& path,
                std::ostream& err) {
    using State = params::RestoreStep::State;
    std::string reached, failed, notSent;
    for (const params::RestoreStep& step : report.steps) {
        const std::string value = step.name + ' ' + step.valueText;
        switch (step.state) {
            case State::written: reached += "\n  " + value; break;
            case State::commitFailed:
                failed += "\n  " + value + ": written, but its commit was not confirmed (" +
                          s.describe(step.result) + ")";
                break;
            case State::writeFailed:
                failed += "\n  " + value +
                          ": the write was not confirmed; it may or may not have reached the "
                          "drive (" +
                          s.describe(step.result) + ")";
                break;
            case State::notSent: notSent += "\n  " + value; break;
        }
    }
    err << "params: the load stopped halfway";
    if (!reached.empty()) err << "\nparams: written and committed:" << reached;
    if (!failed.empty()) err << "\nparams: in doubt:" << failed;
    if (!notSent.empty()) err << "\nparams: not sent:" << notSent;
    err << "\nparams: the drive now holds a mix of the backup and its earlier setup; "
           "'params load "
        << path << " --dry-run' shows what a load would still write\n";
}

// The backup FILE, read whole and well formed; nullopt having said why not.
std::optional<params::Backup> readBackupFile(const std::string& path, std::ostream& err) {
    const SmallFileRead file = readSmallFile(path, params::backupSizeLimit);
    if (!file.ok) {
        err << "params: " << path << ' ' << describeRead(file, params::backupSizeLimit)
            << "; nothing written\n";
        return std::nullopt;
    }
    params::BackupRead parsed = params::readBackup(file.bytes);
    if (!parsed.backup) err << "params: " << path << ": " << parsed.error << "; nothing written\n";
    return std::move(parsed.backup);
}

// The values written that the drive's verdict did not take, named on err;
// their count.
int verdictsNotTaken(const params::RestoreReport& report, std::ostream& err) {
    int notTaken = 0;
    for (const params::RestoreStep& step : report.steps)
        if (step.verdict && !reportVerdict(step.name + ' ' + step.valueText, *step.verdict, err))
            ++notTaken;
    return notTaken;
}

// Each value of the backup the drive does not hold after the restore, or
// holds but marks invalid, named on err, and a verdict that could not be
// read; their count.
int mismatchesNotTaken(const params::Backup& wanted, const params::Backup& held,
                       const std::optional<drive::SetupJudgement>& judgement,
                       const params::RestoreReport& report, const DriveSession& s,
                       std::ostream& err) {
    int notTaken = 0;
    if (!judgement) {
        err << "params: the drive's verdict (its alarm word and invalid-parameter mask) could "
               "not be read\n";
        ++notTaken;
    }
    for (const params::RestoreMismatch& m :
         params::restoreMismatches(wanted, held, judgement, report, s.identity)) {
        if (m.markedInvalid)
            err << "params: " << m.name << ": the drive holds " << m.held
                << " but marks it invalid\n";
        else
            err << "params: " << m.name << ": the drive holds " << m.held << ", the backup "
                << m.wanted << '\n';
        ++notTaken;
    }
    return notTaken;
}

// "loaded FILE: N parameters and M options written", and what was not taken.
void printLoaded(const std::string& path, const params::RestorePlan& plan, bool nothingWritten,
                 int notTaken, std::ostream& out) {
    out << "loaded " << path << ": " << plan.parameterWrites.size() << " parameter"
        << (plan.parameterWrites.size() == 1 ? "" : "s") << " and " << plan.selectorWrites.size()
        << " option" << (plan.selectorWrites.size() == 1 ? "" : "s") << " written";
    if (nothingWritten) out << " (the drive held the backup already)";
    if (notTaken > 0) out << ", " << notTaken << " not taken by the drive";
    out << '\n';
}

int load(Connected& c, const CliOptions& o, std::ostream& out, std::ostream& err) {
    const std::string& path = o.paramsArgs[0];
    const std::optional<params::Backup> wanted = readBackupFile(path, err);
    if (!wanted) return 1;
    DriveSession& s = c.session;
    params::DriveSetupRead before;
    if (!readSetup(c, before, err)) {
        err << "params: the drive's setup could not be read; nothing written\n";
        return 1;
    }
    const params::RestorePlan plan =
        params::planRestore(*wanted, before.backup, before.cache, contextOf(s), o.force);
    for (const std::string& n : plan.notes) err << "params: " << n << '\n';
    if (plan.refused) {
        for (const std::string& p : plan.problems) err << "params: " << p << '\n';
        err << "params: " << path << " refused; nothing written\n";
        return 1;
    }
    if (o.dryRun) return dryRun(plan, before.backup, out);

    const params::RestoreReport report =
        params::applyRestore(plan, c.io, c.options, s.identity.deviceProfile);
    if (report.stopped) {
        reportStop(report, s, path, err);
        return 1;
    }
    int notTaken = verdictsNotTaken(report, err);
    // What the drive holds now: everything read back when anything was
    // written; the drive's last judgement in every case.
    params::Backup held = before.backup;
    if (!report.steps.empty()) {
        params::DriveSetupRead after;
        if (!readSetup(c, after, err)) {
            err << "params: the setup could not be read back whole\n";
            return 1;
        }
        held = after.backup;
    }
    const std::optional<drive::SetupJudgement> judgement = judgementNow(c);
    notTaken += mismatchesNotTaken(*wanted, held, judgement, report, s, err);
    const bool invalidUntouched = judgement && judgement->invalid && report.steps.empty();
    if (invalidUntouched) err << "params: the drive reports invalid parameters\n";
    printLoaded(path, plan, report.steps.empty(), notTaken, out);
    return notTaken == 0 && !invalidUntouched ? 0 : 1;
}

}  // namespace

bool readParamsWords(const CommandDef& self, const std::vector<std::string>& words, CliOptions& o,
                     std::string& error) {
    const std::string command(self.name);
    if (words.empty()) {
        error = command + " needs " + subcommandList(self);
        return false;
    }
    o.paramsAction = words[0];
    const std::string form = command + " " + o.paramsAction;
    // The options of the form named (none for a word that names no form).
    const std::span<const OptionDef* const> options =
        o.form != nullptr ? o.form->options : std::span<const OptionDef* const>();
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (const OptionDef* flag = findOption(options, w)) {
            if (!flag->take({}, o, error)) return false;
        } else if (w.rfind("--", 0) == 0) {
            error = "unknown option " + w + " for " + form;
            return false;
        } else {
            o.paramsArgs.push_back(w);
        }
    }
    const std::size_t n = o.paramsArgs.size();
    if (o.paramsAction == "show") {
        if (n > 1 || (n == 1 && !pagesOf(o.paramsArgs[0]))) {
            error = "params show takes normal, advanced, extended or all";
            return false;
        }
        if (n == 0) o.paramsArgs.push_back("all");
    } else if (o.paramsAction == "set") {
        if (n != 2) {
            error = "params set takes NAME VALUE";
            return false;
        }
        if (!params::paramByCliName(o.paramsArgs[0]) &&
            !params::selectorByCliName(o.paramsArgs[0])) {
            error = "no parameter named " + o.paramsArgs[0];
            return false;
        }
    } else if (o.paramsAction == "save" || o.paramsAction == "load") {
        if (n != 1) {
            error = "params " + o.paramsAction + " takes FILE";
            return false;
        }
    } else {
        error = command + " needs " + subcommandList(self) + ", not " + o.paramsAction;
        return false;
    }
    return true;
}

int paramsShowCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                      const std::atomic<bool>*) {
    Connected c(s);
    return show(c, o.paramsArgs[0], out, err);
}

int paramsSaveCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                      const std::atomic<bool>*) {
    Connected c(s);
    const std::string file =
        o.fileNamedByDrive
            ? perDriveFile(o.paramsArgs[0], o.node,
                           drive::modelName(s.identity.modelIndex, s.identity.brakeVariant != 0))
            : o.paramsArgs[0];
    return save(c, file, out, err);
}

// Every commit writes the control word: its option bits were taken from the
// drive first (the form's Control), so that a commit changes none of them.
int paramsLoadCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                      const std::atomic<bool>*) {
    Connected c(s);
    return load(c, o, out, err);
}

int paramsSetCommand(DriveSession& s, const CliOptions& o, std::ostream& out, std::ostream& err,
                     const std::atomic<bool>*) {
    Connected c(s);
    if (const auto p = params::paramByCliName(o.paramsArgs[0]))
        return setParameter(c, *p, o.paramsArgs[1], out, err);
    return setSelector(c, *params::selectorByCliName(o.paramsArgs[0]), o.paramsArgs[1], out, err);
}

}  // namespace selvane::cli
