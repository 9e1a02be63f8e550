#include "form/setup_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/file_access.h"
#include "i18n/messages.h"
#include "modbus/result_text.h"
#include "params/drive_setup.h"
#include "params/verdict.h"

namespace selvane::form {

using C = ui::Control;
using M = i18n::Message;

std::vector<AutomaticBackup> listAutomaticBackups(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<AutomaticBackup> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    // Stepped with an error code: a folder that fails halfway lists what
    // was read.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& e = *it;
        std::error_code entryError;
        if (!e.is_regular_file(entryError) || e.path().extension() != ".params") continue;
        struct stat st {};
        if (::stat(e.path().c_str(), &st) != 0) continue;
        out.push_back({e.path().string(), static_cast<int64_t>(st.st_mtime)});
    }
    // Newest first; backups of the same second by name (their names carry
    // the time), the later one first.
    std::sort(out.begin(), out.end(), [](const AutomaticBackup& a, const AutomaticBackup& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.path > b.path;
    });
    return out;
}

namespace {

// "2026-12-16 14:03:27" in the machine's local time.
std::string localTimeText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string lines(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "  " : "\n  ") + i;
    return out;
}

}  // namespace

void SetupFiles::bind(Bindings& b) {
    for (C c : {C::Button_saveSetup, C::Button_saveSetupAdv})
        b.on(c, UiEvent::Click, [this] { Button_saveSetupClick(); });
    for (C c : {C::Button_restoreSetup, C::Button_restoreSetupAdv})
        b.on(c, UiEvent::Click, [this] { Button_restoreSetupClick(); });
}

i18n::Language SetupFiles::language() const { return i18n::languageOf(ctx_.italianLanguage); }

std::string SetupFiles::text(M m, std::initializer_list<std::string> args) const {
    return i18n::message(language(), m, args);
}

void SetupFiles::Button_saveSetupClick() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const std::optional<std::string> path =
        ctx_.view.chooseSaveFile({text(M::setupFileFilter), "params", ""});
    if (!path) return;
    std::vector<std::string> outside;
    if (const std::string problem = pages_.saveSetup(*path, outside); !problem.empty()) {
        ctx_.view.showError(text(M::setupNotSaved, {problem}));
        return;
    }
    std::string message = text(M::setupSaved, {*path});
    if (!outside.empty()) {
        std::string list;
        for (const std::string& o : outside) list += (list.empty() ? "" : "\n") + o;
        message += "\n\n" + text(M::defaultsBackupOutsideRules, {list});
    }
    ctx_.view.showInformation(message);
}

std::optional<std::string> SetupFiles::chooseSource() {
    const std::string folder = pages_.backupFolder();
    const std::vector<AutomaticBackup> backups = listAutomaticBackups(folder);
    const ui::FileDialog files{text(M::setupFileFilter), "params", folder};
    if (backups.empty()) return ctx_.view.chooseOpenFile(files);
    ui::ListChoice choice;
    choice.title = text(M::restoreTitle);
    choice.prompt = text(M::restoreChoosePrompt);
    for (const AutomaticBackup& b : backups)
        choice.items.push_back(localTimeText(b.modified) + "   " +
                               std::filesystem::path(b.path).filename().string());
    choice.pickButton = text(M::restoreChooseOpen);
    choice.otherButton = text(M::restoreChooseOther);
    choice.cancelButton = text(M::restoreCancel);
    const std::optional<int> picked = ctx_.view.chooseFromList(choice);
    if (!picked) return std::nullopt;
    if (*picked < 0) return ctx_.view.chooseOpenFile(files);
    if (static_cast<std::size_t>(*picked) >= backups.size()) return std::nullopt;
    return backups[static_cast<std::size_t>(*picked)].path;
}

void SetupFiles::Button_restoreSetupClick() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const std::optional<std::string> path = chooseSource();
    if (!path) return;
    const RestorePreview preview = prepare(*path);
    if (!preview.refusal.empty()) {
        ctx_.view.showError(preview.refusal);
        return;
    }
    if (preview.changes.empty()) {
        ctx_.view.showInformation(text(M::restoreNothingToWrite, {*path}));
        return;
    }
    if (!ctx_.view.confirmChanges(confirmationOf(preview))) return;
    const RestoreResult result = apply(preview);
    // The page shows what the drive holds now (its own failure in red).
    (void)pages_.readPageParameters(ctx_.pages.currentPage);
    if (result.allTaken)
        ctx_.view.showInformation(result.report);
    else
        ctx_.view.showError(result.report);
}

RestorePreview SetupFiles::prepare(const std::string& path) {
    RestorePreview p;
    p.path = path;
    const SmallFileRead file = readSmallFile(path, params::backupSizeLimit);
    if (!file.ok) {
        p.refusal =
            text(M::restoreFileNotRead, {path, describeRead(file, params::backupSizeLimit)});
        return p;
    }
    const params::BackupRead parsed = params::readBackup(file.bytes);
    if (!parsed.backup) {
        p.refusal = text(M::restoreFileNotRead, {path, parsed.error});
        return p;
    }
    p.wanted = *parsed.backup;
    const params::DriveSetupRead setup =
        params::readDriveSetup(pages_.parameterIo(), pages_.driveOptions(), ctx_.identity);
    if (!setup.failures.empty()) {
        p.refusal =
            text(M::restoreFileNotRead,
                 {path, text(M::setupNotRead, {params::describeFailure(setup.failures.front())})});
        return p;
    }
    p.present = setup.backup;
    // The window loads a backup only as it is: no force.
    p.plan = params::planRestore(p.wanted, p.present, setup.cache, pages_.entryContext(), false);
    if (p.plan.refused) {
        std::vector<std::string> reasons = p.plan.problems;
        p.refusal = text(M::restoreRefused, {path, lines(reasons)});
        return p;
    }
    p.changes = params::plannedChanges(p.plan, p.present);
    p.unchanged = params::unchangedCount(p.wanted, p.plan);
    return p;
}

ui::ChangeConfirmation SetupFiles::confirmationOf(const RestorePreview& preview) const {
    ui::ChangeConfirmation c;
    c.title = text(M::restoreTitle);
    c.heading = text(M::restoreHeading, {preview.path});
    c.nameColumn = text(M::restoreColumnName);
    c.nowColumn = text(M::restoreColumnDrive);
    c.afterColumn = text(M::restoreColumnFile);
    for (const params::PlannedChange& ch : preview.changes)
        c.rows.push_back({ch.name, ch.driveValue, ch.fileValue});
    c.note = text(M::restoreUnchanged, {std::to_string(preview.unchanged)});
    c.question = text(M::restoreQuestion);
    c.yesButton = text(M::restoreConfirm);
    c.noButton = text(M::restoreCancel);
    return c;
}

RestoreResult SetupFiles::apply(const RestorePreview& preview) {
    RestoreResult result;
    // The drive may have changed while the question was open (another
    // program, its own panel): the plan goes out only as it was shown.
    const RestorePreview now = prepare(preview.path);
    if (!now.refusal.empty()) {
        result.report = now.refusal;
        return result;
    }
    if (now.changes != preview.changes) {
        result.report = text(M::restoreDriveChanged, {preview.path});
        return result;
    }
    const params::RestoreReport report = params::applyRestore(
        now.plan, pages_.parameterIo(), pages_.driveOptions(), ctx_.identity.deviceProfile);
    result.report = reportOf(now, report, result.allTaken);
    return result;
}

std::string SetupFiles::reportOf(const RestorePreview& preview, const params::RestoreReport& report,
                                 bool& allTaken) {
    using State = params::RestoreStep::State;
    std::vector<std::string> taken, notTaken, inDoubt, notSent, notHeld;
    for (const params::RestoreStep& step : report.steps) {
        const std::string value = step.name + ' ' + step.valueText;
        switch (step.state) {
            case State::written:
                if (!step.verdict || *step.verdict == params::Verdict::taken)
                    taken.push_back(value);
                else if (params::isTaken(*step.verdict))
                    taken.push_back(value + " (" + text(verdictMessage(*step.verdict)) + ")");
                else
                    notTaken.push_back(value + ": " + text(verdictMessage(*step.verdict)));
                break;
            case State::commitFailed:
                inDoubt.push_back(
                    value + ": " +
                    text(M::restoreCommitInDoubt, {modbus::describeResult(step.result)}));
                break;
            case State::writeFailed:
                inDoubt.push_back(
                    value + ": " +
                    text(M::restoreWriteInDoubt, {modbus::describeResult(step.result)}));
                break;
            case State::notSent: notSent.push_back(value); break;
        }
    }
    std::vector<std::string> parts{text(M::restoreDone, {preview.path})};
    bool sound = !report.stopped && notTaken.empty() && inDoubt.empty();
    if (report.stopped) parts.push_back(text(M::restoreStopped));
    if (!report.stopped) {
        // What the drive holds now, read back whole, against the backup.
        const params::DriveSetupRead after =
            params::readDriveSetup(pages_.parameterIo(), pages_.driveOptions(), ctx_.identity);
        std::optional<drive::SetupJudgement> judgement = pages_.parameterIo().setupJudgement();
        if (!after.failures.empty()) {
            parts.push_back(
                text(M::restoreNotReadBack, {params::describeFailure(after.failures.front())}));
            sound = false;
        } else {
            for (const params::RestoreMismatch& m : params::restoreMismatches(
                     preview.wanted, after.backup, judgement, report, ctx_.identity))
                notHeld.push_back(m.markedInvalid
                                      ? text(M::restoreMarkedInvalid, {m.name, m.held})
                                      : text(M::restoreNotHeld, {m.name, m.held, m.wanted}));
        }
        if (!judgement) {
            parts.push_back(text(M::restoreVerdictUnknown));
            sound = false;
        }
    }
    if (!taken.empty()) parts.push_back(text(M::restoreTakenList, {lines(taken)}));
    if (!notTaken.empty()) parts.push_back(text(M::restoreNotTakenList, {lines(notTaken)}));
    if (!inDoubt.empty()) parts.push_back(text(M::restoreInDoubtList, {lines(inDoubt)}));
    if (!notSent.empty()) parts.push_back(text(M::restoreNotSentList, {lines(notSent)}));
    if (!notHeld.empty()) {
        parts.push_back(text(M::restoreNotHeldList, {lines(notHeld)}));
        sound = false;
    }
    parts.push_back(text(M::restoreUnchanged, {std::to_string(preview.unchanged)}));
    allTaken = sound;
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "\n\n") + part;
    return out;
}

}  // namespace selvane::form
