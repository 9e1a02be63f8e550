#include "cli/params_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/drive_session.h"
#include "cli/headless_parameters.h"
#include "common/strict_int.h"
#include "drive/status_display.h"
#include "params/backup.h"
#include "params/drive_options.h"
#include "params/drive_parameter_io.h"
#include "params/drive_setup.h"
#include "params/entry.h"
#include "params/parameter_table.h"
#include "params/selectors.h"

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

    int32_t read(Param p) {
        return params::readParameter(p, io, cache, session.identity.modelIndex);
    }
};

// Whether the drive's invalid-parameter mask, as last read, marks the
// parameter (through the red mark beside its field).
bool markedInvalid(const DriveSession& s, Param p) {
    const auto& mark = params::parameterInfo(params::parameterInfo(p).storedAs).mark;
    if (!mark) return false;
    for (const auto& [control, mask] : drive::invalidParamMasksFor(s.identity.deviceProfile))
        if (control == *mark && (s.live.invalidParams() & mask) != 0) return true;
    return false;
}

int show(Connected& c, const std::string& pageWord, std::ostream& out, std::ostream& err) {
    DriveSession& s = c.session;
    bool failed = false;
    const std::vector<int> pages = *pagesOf(pageWord);
    // The values the ranges and limits are computed from come first.
    for (Param p : {Param::pulsePerRev, Param::preset}) c.read(p);
    for (int page : pages) {
        for (const params::ParameterInfo& info : params::parameterTable()) {
            if (info.page != page || !inLayout(info.param, s)) continue;
            const int32_t r = c.read(info.param);
            if (r != 0) {
                err << "params: reading " << info.cliName << " failed: " << s.describe(r) << '\n';
                failed = true;
                continue;
            }
            out << info.cliName << ' ' << c.io.text(info.field) << '\n';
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

int setParameter(Connected& c, Param p, const std::string& valueText, std::ostream& out,
                 std::ostream& err) {
    DriveSession& s = c.session;
    const params::ParameterInfo& info = params::parameterInfo(p);
    if (!inLayout(p, s)) {
        err << "params: " << info.cliName << " does not exist on this drive; nothing written\n";
        return 1;
    }
    if (!tryParseInt(valueText)) {
        err << "params: " << ConversionError(valueText, info.cliName).what()
            << "; nothing written\n";
        return 1;
    }
    // What the rules compute with, and the fields that a change of pulses per
    // revolution confirms again, as the drive holds them.
    for (Param q : {Param::pulsePerRev, Param::preset, Param::deltaSpacePos, Param::deltaSpaceNeg,
                    Param::jogSpeed, Param::workSpeed, Param::target}) {
        const int32_t r = c.read(q);
        if (r != 0) {
            err << "params: reading " << params::parameterInfo(q).cliName
                << " failed: " << s.describe(r) << "; nothing written\n";
            return 1;
        }
    }
    c.io.type(info.field, valueText);
    const params::EntryOutcome entry = params::enterParameter(p, c.io, c.cache, contextOf(s));
    switch (entry.status) {
        case params::EntryStatus::written: break;
        case params::EntryStatus::outOfRange:
            err << "params: " << info.cliName << ' ' << entry.value << " is outside "
                << entry.rule.lower << ".." << entry.rule.upper << "; nothing written\n";
            return 1;
        case params::EntryStatus::noRule:
            err << "params: no value is accepted (" << entry.message << "); nothing written\n";
            return 1;
        case params::EntryStatus::writeFailed:
            err << "params: writing " << info.cliName
                << " failed: " << s.describe(entry.writeResult) << '\n';
            return 1;
        case params::EntryStatus::conversionError:
            err << "params: " << entry.message << "; nothing written\n";
            return 1;
    }
    if (entry.chainStopped) {
        err << "params: " << c.io.conversionError()
            << "; the values that depend on pulses per revolution were not all confirmed\n";
        return 1;
    }
    const int32_t r = c.read(p);
    if (r != 0) {
        err << "params: reading " << info.cliName << " back failed: " << s.describe(r) << '\n';
        return 1;
    }
    out << info.cliName << ' ' << c.io.text(info.field) << '\n';
    if (const int32_t f = c.io.takeCommitFailure(); f != 0) {
        err << "params: committing " << info.cliName
            << " is not confirmed (the commit or the alarm word read failed): " << s.describe(f)
            << '\n';
        return 1;
    }
    if (markedInvalid(s, p)) {
        err << "params: the drive marks " << info.cliName
            << " invalid: it keeps the value for now but does not store it\n";
        return 1;
    }
    return 0;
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
    const int32_t w = params::writeSelector(sel, *item, c.options);
    if (w != 0) {
        err << "params: writing " << info.cliName << " failed: " << s.describe(w) << '\n';
        return 1;
    }
    int held = -1;
    const int32_t r = params::readSelector(sel, s.identity.modelIndex, c.options, held);
    if (r != 0 || held < 0 || held > 1) {
        err << "params: reading " << info.cliName << " back failed: " << s.describe(r) << '\n';
        return 1;
    }
    out << info.cliName << ' ' << info.words[held] << '\n';
    return held == *item ? 0 : 1;
}

// The whole setup as the drive holds it; false with the reasons on err.
bool readSetup(Connected& c, params::DriveSetupRead& setup, std::ostream& err) {
    setup = params::readDriveSetup(c.io, c.options, c.session.identity);
    for (const std::string& f : setup.failures) err << "params: " << f << '\n';
    return setup.failures.empty();
}

int save(Connected& c, const std::string& path, std::ostream& out, std::ostream& err) {
    params::DriveSetupRead setup;
    if (!readSetup(c, setup, err)) {
        err << "params: the setup could not be read whole; no file written\n";
        return 1;
    }
    const std::string partial = path + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << params::writeBackup(setup.backup);
        file.flush();
        if (!file) {
            err << "params: cannot write " << path << '\n';
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        err << "params: cannot write " << path << ": " << ec.message() << '\n';
        return 1;
    }
    out << "saved " << path << '\n';
    return 0;
}

std::string valueWord(const params::Backup& b, Param p) {
    const auto& v = b.values[static_cast<std::size_t>(p)];
    return v ? std::to_string(*v) : std::string("-");
}

std::string selectorWord(const params::Backup& b, params::Selector s) {
    const auto& v = b.selectors[static_cast<std::size_t>(s)];
    return v ? params::selectorInfo(s).words[*v] : "-";
}

int load(Connected& c, const CliOptions& o, std::ostream& out, std::ostream& err) {
    const std::string& path = o.paramsArgs[0];
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "params: cannot read " << path << "; nothing written\n";
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const params::BackupRead parsed = params::readBackup(text.str());
    if (!parsed.backup) {
        err << "params: " << path << ": " << parsed.error << "; nothing written\n";
        return 1;
    }
    const params::Backup& wanted = *parsed.backup;
    DriveSession& s = c.session;
    params::DriveSetupRead before;
    if (!readSetup(c, before, err)) {
        err << "params: the drive's setup could not be read; nothing written\n";
        return 1;
    }
    const params::RestorePlan plan = params::planRestore(
        wanted, params::backupIdentityOf(s.identity), before.cache, contextOf(s), o.force);
    for (const std::string& n : plan.notes) err << "params: " << n << '\n';
    if (plan.refused) {
        for (const std::string& p : plan.problems) err << "params: " << p << '\n';
        err << "params: " << path << " refused; nothing written\n";
        return 1;
    }
    if (o.dryRun) {
        int changes = 0;
        for (const params::PlannedWrite& w : plan.parameterWrites) {
            const std::string now = valueWord(before.backup, w.param);
            if (now == std::to_string(w.value)) continue;
            out << params::parameterInfo(w.param).cliName << ' ' << now << " -> " << w.value
                << '\n';
            ++changes;
        }
        for (const auto& [sel, item] : plan.selectorWrites) {
            const std::string now = selectorWord(before.backup, sel);
            const char* next = params::selectorInfo(sel).words[item];
            if (now == next) continue;
            out << params::selectorInfo(sel).cliName << ' ' << now << " -> " << next << '\n';
            ++changes;
        }
        out << changes << " change" << (changes == 1 ? "" : "s") << "; nothing written (dry run)\n";
        return 0;
    }
    const std::vector<std::string> failures = params::applyRestore(plan, c.io, c.options);
    for (const std::string& f : failures) err << "params: " << f << '\n';
    params::DriveSetupRead after;
    if (!readSetup(c, after, err)) {
        err << "params: the setup could not be read back whole\n";
        return 1;
    }
    if (const int32_t f = c.io.takeCommitFailure(); f != 0) {
        err << "params: a commit is not confirmed (its write or the alarm word read failed): "
            << s.describe(f) << '\n';
        return 1;
    }
    if (const int32_t a = s.live.readAlarmWord(); a != 0) {
        err << "params: the alarm word could not be read, so the drive's verdict on the values "
               "is unknown: "
            << s.describe(a) << '\n';
        return 1;
    }
    int refused = 0;
    for (const params::PlannedWrite& w : plan.parameterWrites) {
        if (markedInvalid(s, w.param)) {
            err << "params: " << params::parameterInfo(w.param).cliName
                << ": the drive marks the value " << w.value << " invalid\n";
            ++refused;
            continue;
        }
        const std::string held = valueWord(after.backup, w.param);
        if (held == std::to_string(w.value)) continue;
        err << "params: " << params::parameterInfo(w.param).cliName << ": the drive holds " << held
            << ", the backup " << w.value << '\n';
        ++refused;
    }
    for (const auto& [sel, item] : plan.selectorWrites) {
        const std::string held = selectorWord(after.backup, sel);
        if (held == params::selectorInfo(sel).words[item]) continue;
        err << "params: " << params::selectorInfo(sel).cliName << ": the drive holds " << held
            << ", the backup " << params::selectorInfo(sel).words[item] << '\n';
        ++refused;
    }
    out << "loaded " << path << ": " << plan.parameterWrites.size() << " parameters, "
        << plan.selectorWrites.size() << " selectors";
    if (refused > 0) out << ", " << refused << " not taken by the drive";
    out << '\n';
    return failures.empty() && refused == 0 ? 0 : 1;
}

}  // namespace

bool parseParamsArguments(const std::vector<std::string>& words, CliOptions& o,
                          std::string& error) {
    if (words.empty()) {
        error = "params needs show, set, save or load";
        return false;
    }
    o.paramsAction = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (o.paramsAction == "load" && w == "--dry-run") {
            o.dryRun = true;
        } else if (o.paramsAction == "load" && w == "--force") {
            o.force = true;
        } else if (w.rfind("--", 0) == 0) {
            error = "unknown option " + w + " for params " + o.paramsAction;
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
        error = "params needs show, set, save or load, not " + o.paramsAction;
        return false;
    }
    return true;
}

int runParamsCommand(serial::SerialLink& serial, const CliOptions& o, std::ostream& out,
                     std::ostream& err) {
    DriveSession s(serial, o.node);
    if (!s.identify(err)) return 1;
    Connected c(s);
    if (o.paramsAction == "show") return show(c, o.paramsArgs[0], out, err);
    if (o.paramsAction == "save") return save(c, o.paramsArgs[0], out, err);
    // Every commit writes the control word: its option bits are taken from
    // the drive first, so that a commit changes none of them.
    if (!s.takeCommand(false, err)) return 1;
    if (o.paramsAction == "load") return load(c, o, out, err);
    if (const auto p = params::paramByCliName(o.paramsArgs[0]))
        return setParameter(c, *p, o.paramsArgs[1], out, err);
    return setSelector(c, *params::selectorByCliName(o.paramsArgs[0]), o.paramsArgs[1], out, err);
}

}  // namespace selvane::cli
