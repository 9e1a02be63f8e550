#include "params/backup.h"

#include "common/strict_int.h"

namespace selvane::params {
namespace {

constexpr std::string_view kHeaderName = "selvane-parameters";

enum class IdKey : uint8_t {
    layout,
    modelIndex,
    modelName,
    brakeVariant,
    gearRatio,
    softwareVersion
};
constexpr int idKeyCount = 6;
constexpr std::array<const char*, idKeyCount> kIdNames{
    "layout", "model-index", "model-name", "brake-variant", "gear-ratio", "software-version"};

// A piece of the file for a message: printable ASCII only, at most 40
// characters, so garbage cannot disturb a terminal.
std::string quoted(std::string_view s) {
    std::string out = "'";
    for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    if (s.size() > 40) out += "...";
    return out + "'";
}

std::string atLine(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// "1.5": major and minor number, decimal, each 0..255.
bool isVersionText(std::string_view s) {
    const auto dot = s.find('.');
    if (dot == std::string_view::npos) return false;
    for (std::string_view part : {s.substr(0, dot), s.substr(dot + 1)}) {
        if (part.empty() || part.size() > 3) return false;
        int n = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        if (n > 255) return false;
    }
    return true;
}

class Reader {
public:
    BackupRead run(std::string_view text) {
        std::size_t pos = 0;
        int lineNo = 0;
        while (pos < text.size()) {
            const std::size_t nl = text.find('\n', pos);
            std::string_view line =
                text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
            pos = nl == std::string_view::npos ? text.size() : nl + 1;
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty() || line.front() == '#') continue;
            if (!take(lineNo, line)) return {std::nullopt, error_};
        }
        if (!headerLine_)
            return {std::nullopt, "the file is empty (expected 'selvane-parameters 1')"};
        if (!endLine_)
            return {std::nullopt, atLine(lineNo, "the file ends without 'end' (truncated?)")};
        if (!finish()) return {std::nullopt, error_};
        return {backup_, {}};
    }

private:
    bool fail(int line, const std::string& what) {
        error_ = atLine(line, what);
        return false;
    }

    bool take(int line, std::string_view text) {
        if (endLine_)
            return fail(line, "nothing may follow 'end' (line " + std::to_string(endLine_) + ")");
        const std::size_t space = text.find(' ');
        const std::string_view name = text.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        if (!headerLine_) return header(line, text, name, value);
        if (text == "end") {
            endLine_ = line;
            return true;
        }
        if (name.empty() || value.empty() || value.find(' ') != std::string_view::npos)
            return fail(line,
                        "expected a name, one space and a value, or 'end'; found " + quoted(text));
        for (int k = 0; k < idKeyCount; ++k)
            if (name == kIdNames[static_cast<std::size_t>(k)])
                return identity(line, static_cast<IdKey>(k), value);
        if (auto p = paramByCliName(name)) return parameter(line, *p, value);
        if (auto s = selectorByCliName(name)) return selector(line, *s, value);
        return fail(line, "unknown name " + quoted(name));
    }

    bool header(int line, std::string_view text, std::string_view name, std::string_view value) {
        if (name == kHeaderName) {
            const auto version = tryParseInt(value);
            if (version == backupFormatVersion) {
                headerLine_ = line;
                return true;
            }
            if (version)
                return fail(line, "format version " + std::to_string(*version) +
                                      " is not supported (this tool reads version 1)");
        }
        return fail(line, "expected 'selvane-parameters 1' (not a parameter backup): found " +
                              quoted(text));
    }

    bool duplicate(int line, std::string_view name, int& seenLine) {
        if (seenLine == 0) {
            seenLine = line;
            return false;
        }
        fail(line, std::string(name) + " is given twice (first on line " +
                       std::to_string(seenLine) + ")");
        return true;
    }

    bool identity(int line, IdKey key, std::string_view value) {
        const auto k = static_cast<std::size_t>(key);
        if (duplicate(line, kIdNames[k], idLines_[k])) return false;
        BackupIdentity& id = backup_.identity;
        const auto number = tryParseInt(value);
        const std::string bad = std::string(kIdNames[k]) + " " + quoted(value) + ": expected ";
        switch (key) {
            case IdKey::layout:
                if (number != 0 && number != 1) return fail(line, bad + "0 or 1");
                id.deviceProfile = *number;
                return true;
            case IdKey::modelIndex:
                if (!number || *number < 0 || *number >= modelRowCount)
                    return fail(line, bad + "a model index 0..4");
                id.modelIndex = *number;
                return true;
            case IdKey::modelName: id.modelName = value; return true;
            case IdKey::brakeVariant:
                if (value != "yes" && value != "no") return fail(line, bad + "yes or no");
                id.brakeVariant = value == "yes";
                return true;
            case IdKey::gearRatio:
                // A drive whose gear its model does not list: unknown (-1).
                if (value == "unknown") {
                    id.gearRatio = -1;
                    return true;
                }
                if (!number || *number < 1 || *number > 65535)
                    return fail(line, bad + "a gear ratio 1..65535 or unknown");
                id.gearRatio = *number;
                return true;
            case IdKey::softwareVersion:
                if (!isVersionText(value)) return fail(line, bad + "a version such as 1.5");
                id.softwareVersion = value;
                return true;
        }
        return true;
    }

    bool parameter(int line, Param p, std::string_view value) {
        const ParameterInfo& info = parameterInfo(p);
        if (!info.inBackup)
            return fail(line, std::string(info.cliName) + " is not kept in a backup");
        const auto k = static_cast<std::size_t>(p);
        if (duplicate(line, info.cliName, paramLines_[k])) return false;
        const auto number = tryParseInt(value);
        if (!number)
            return fail(line,
                        std::string(info.cliName) + " " + quoted(value) + ": expected an integer");
        if (info.form == ValueForm::u16 && (*number < 0 || *number > 65535))
            return fail(line, std::string(info.cliName) + " " + quoted(value) +
                                  ": expected a value 0..65535");
        backup_.values[k] = *number;
        return true;
    }

    bool selector(int line, Selector s, std::string_view value) {
        const SelectorInfo& info = selectorInfo(s);
        const auto k = static_cast<std::size_t>(s);
        if (duplicate(line, info.cliName, selectorLines_[k])) return false;
        const auto item = selectorItemByWord(s, value);
        if (!item)
            return fail(line, std::string(info.cliName) + " " + quoted(value) + ": expected " +
                                  info.words[0] + " or " + info.words[1]);
        backup_.selectors[k] = *item;
        return true;
    }

    // Checks that need the whole file: every identity line present, the
    // model name that of the model, only what the drive has.
    bool finish() {
        for (int k = 0; k < idKeyCount; ++k)
            if (idLines_[static_cast<std::size_t>(k)] == 0)
                return fail(endLine_, "'end' reached without " +
                                          std::string(kIdNames[static_cast<std::size_t>(k)]));
        const BackupIdentity& id = backup_.identity;
        const std::string name = drive::modelName(id.modelIndex, id.brakeVariant);
        if (id.modelName != name)
            return fail(idLines_[static_cast<std::size_t>(IdKey::modelName)],
                        "model-name " + quoted(id.modelName) + " is not the name of model " +
                            std::to_string(id.modelIndex) +
                            (id.brakeVariant ? " with" : " without") + " brake variant (" + name +
                            ")");
        for (const ParameterInfo& info : parameterTable()) {
            const auto k = static_cast<std::size_t>(info.param);
            if (backup_.values[k] && !paramInLayout(info.param, id.deviceProfile))
                return fail(paramLines_[k], std::string(info.cliName) +
                                                " has no register in layout " +
                                                std::to_string(id.deviceProfile));
        }
        for (const SelectorInfo& info : selectorTable()) {
            const auto k = static_cast<std::size_t>(info.selector);
            if (backup_.selectors[k] &&
                !selectorShown(info.selector, id.modelIndex, id.brakeVariant))
                return fail(selectorLines_[k],
                            std::string(info.cliName) + " does not exist on " + id.modelName);
        }
        return true;
    }

    Backup backup_;
    std::string error_;
    int headerLine_ = 0;
    int endLine_ = 0;
    std::array<int, idKeyCount> idLines_{};
    std::array<int, paramCount> paramLines_{};
    std::array<int, selectorCount> selectorLines_{};
};

std::string gearText(int32_t ratio) {
    return ratio < 0 ? std::string("unknown") : std::to_string(ratio);
}

std::string identityText(const BackupIdentity& id) {
    return id.modelName + " (model " + std::to_string(id.modelIndex) + ", layout " +
           std::to_string(id.deviceProfile) + (id.brakeVariant ? ", brake variant" : "") + ")";
}

}  // namespace

BackupIdentity backupIdentityOf(const drive::DeviceIdentity& id) {
    BackupIdentity b;
    b.deviceProfile = id.deviceProfile;
    b.modelIndex = id.modelIndex;
    b.modelName = drive::modelName(id.modelIndex, id.brakeVariant != 0);
    b.brakeVariant = id.brakeVariant != 0;
    b.gearRatio = id.gearRatio;
    b.softwareVersion = id.swVersionText;
    return b;
}

bool paramInLayout(Param p, int32_t deviceProfile) {
    const ParameterInfo& info = parameterInfo(parameterInfo(p).storedAs);
    const drive::RegisterDefinition& d = drive::registerDefinition(*info.reg);
    return !(deviceProfile == 1 ? d.profile1 : d.profile0).absent();
}

std::string writeBackup(const Backup& backup) {
    const BackupIdentity& id = backup.identity;
    std::string out = "# Selvane drive parameters\n";
    out += std::string(kHeaderName) + " " + std::to_string(backupFormatVersion) + "\n";
    out += "layout " + std::to_string(id.deviceProfile) + "\n";
    out += "model-index " + std::to_string(id.modelIndex) + "\n";
    out += "model-name " + id.modelName + "\n";
    out += std::string("brake-variant ") + (id.brakeVariant ? "yes" : "no") + "\n";
    out += "gear-ratio " +
           (id.gearRatio < 0 ? std::string("unknown") : std::to_string(id.gearRatio)) + "\n";
    out += "software-version " + id.softwareVersion + "\n";
    for (const ParameterInfo& info : parameterTable())
        if (auto v = backup.values[static_cast<std::size_t>(info.param)]; v && info.inBackup)
            out += std::string(info.cliName) + " " + decimalText(*v) + "\n";
    for (const SelectorInfo& info : selectorTable())
        if (auto item = backup.selectors[static_cast<std::size_t>(info.selector)]; item)
            out += std::string(info.cliName) + " " + info.words[*item != 0 ? 1 : 0] + "\n";
    out += "end\n";
    return out;
}

BackupRead readBackup(std::string_view text) {
    // Some editors put a UTF-8 byte-order mark before the first line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    return Reader().run(text);
}

namespace {

// Why the value may not be written with the cache as it will be; nothing
// when it may.
std::optional<std::string> ruleProblem(Param p, int32_t v, const ParameterCache& cache,
                                       const EntryContext& drive) {
    const ParameterInfo& info = parameterInfo(p);
    const std::string name = std::string(info.cliName) + " " + decimalText(v);
    const RuleLookup lookup = entryRule(p, cache, drive);
    if (!lookup.rule) return name + ": " + lookup.reason;
    if (!lookup.rule->accepts(v))
        return name + " is outside " + decimalText(lookup.rule->lower) + ".." +
               decimalText(lookup.rule->upper);
    return std::nullopt;
}

// Pulses per revolution and the preset first: the ranges of the others are
// computed from them.
std::vector<Param> writeOrder() {
    std::vector<Param> order{Param::pulsePerRev, Param::preset};
    for (const ParameterInfo& info : parameterTable())
        if (info.param != Param::pulsePerRev && info.param != Param::preset)
            order.push_back(info.param);
    return order;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

RestorePlan planRestore(const Backup& backup, const Backup& present, const ParameterCache& current,
                        const EntryContext& drive, bool force) {
    RestorePlan plan;
    const BackupIdentity& saved = backup.identity;
    const BackupIdentity& connected = present.identity;
    if (saved.deviceProfile != connected.deviceProfile ||
        saved.modelIndex != connected.modelIndex || saved.brakeVariant != connected.brakeVariant ||
        saved.modelName != connected.modelName)
        plan.problems.push_back("the backup is of " + identityText(saved) + ", the drive is " +
                                identityText(connected));
    auto differs = [&](bool different, const std::string& what) {
        if (!different) return;
        if (force)
            plan.notes.push_back(what);
        else
            plan.problems.push_back(what + " (force loads it all the same)");
    };
    differs(saved.softwareVersion != connected.softwareVersion,
            "the backup was taken with software " + saved.softwareVersion + ", the drive runs " +
                connected.softwareVersion);
    differs(saved.gearRatio != connected.gearRatio,
            "the backup was taken with gear ratio " + gearText(saved.gearRatio) +
                ", the drive has " + gearText(connected.gearRatio));

    // Every value of the backup's own layout and model is in a complete
    // backup: a line deleted by hand is not passed over in silence.
    std::vector<std::string> missing;
    for (const ParameterInfo& info : parameterTable())
        if (info.inBackup && paramInLayout(info.param, saved.deviceProfile) &&
            !backup.values[static_cast<std::size_t>(info.param)])
            missing.push_back(info.cliName);
    for (const SelectorInfo& info : selectorTable())
        if (selectorShown(info.selector, saved.modelIndex, saved.brakeVariant) &&
            !backup.selectors[static_cast<std::size_t>(info.selector)])
            missing.push_back(info.cliName);
    if (!missing.empty()) {
        if (force)
            plan.notes.push_back("not in the backup, left as the drive holds them: " +
                                 joined(missing));
        else
            plan.problems.push_back("the backup lacks " + joined(missing) +
                                    " (force loads what is there)");
    }

    // The ranges of the other values as they will be once the pulses per
    // revolution and the preset of the backup are on the drive.
    ParameterCache after = current;
    const auto valueOf = [&](Param p) { return backup.values[static_cast<std::size_t>(p)]; };
    if (auto v = valueOf(Param::pulsePerRev)) after.pulsePerRev = *v;
    if (auto v = valueOf(Param::preset)) after.preset = *v;

    for (Param p : writeOrder()) {
        const ParameterInfo& info = parameterInfo(p);
        const auto v = valueOf(p);
        if (!v) continue;
        if (!info.inBackup) {
            plan.problems.push_back(std::string(info.cliName) + " is not kept in a backup");
            continue;
        }
        if (!paramInLayout(p, connected.deviceProfile)) {
            plan.problems.push_back(std::string(info.cliName) + ": the drive has no such register");
            continue;
        }
        // What the drive holds already is neither tested nor written.
        if (present.values[static_cast<std::size_t>(p)] == v) continue;
        if (auto problem = ruleProblem(p, *v, after, drive)) {
            plan.problems.push_back(*problem);
            continue;
        }
        plan.parameterWrites.push_back({p, *info.reg, *v});
    }

    for (const SelectorInfo& info : selectorTable()) {
        const auto item = backup.selectors[static_cast<std::size_t>(info.selector)];
        if (!item) continue;
        if (!selectorShown(info.selector, connected.modelIndex, connected.brakeVariant)) {
            plan.problems.push_back(std::string(info.cliName) + " does not exist on the drive");
            continue;
        }
        const int wanted = *item != 0 ? 1 : 0;
        if (present.selectors[static_cast<std::size_t>(info.selector)] == wanted) continue;
        plan.selectorWrites.emplace_back(info.selector, wanted);
    }
    const auto brake = backup.selectors[static_cast<std::size_t>(Selector::autoBrake)];
    const auto out2 = backup.selectors[static_cast<std::size_t>(Selector::out2)];
    if (brake && out2 && (*brake != 0) != (*out2 != 0))
        plan.problems.push_back(
            "auto-brake and out2 disagree: both are one control-word bit (auto brake disabled "
            "is OUT 2 on)");

    plan.refused = !plan.problems.empty();
    if (plan.refused) {
        plan.parameterWrites.clear();
        plan.selectorWrites.clear();
    }
    return plan;
}

std::vector<std::string> valuesOutsideRules(const Backup& backup, const EntryContext& drive) {
    ParameterCache own;
    for (const ParameterInfo& info : parameterTable())
        if (auto v = backup.values[static_cast<std::size_t>(info.param)])
            storeRead(own, info.param, *v);
    std::vector<std::string> out;
    for (Param p : writeOrder()) {
        const auto v = backup.values[static_cast<std::size_t>(p)];
        if (!v) continue;
        if (auto problem = ruleProblem(p, *v, own, drive)) out.push_back(*problem);
    }
    return out;
}

}  // namespace selvane::params
