#pragma once
// Save setup… and Restore setup… on the parameter pages: the drive's whole
// setup to a backup file, and back from one (or from one of the automatic
// backups DEFAULT leaves), with the file format, checks and outcomes the
// command line's `params save` and `params load` have.
//
// A restore goes in three steps, none of which holds the link while the
// window shows anything: the file and the drive's present setup are read and
// the plan is made (a backup of another model, layout or brake variant, of
// another software version or gear ratio, or one with a value outside the
// connected drive's rules, is refused with the reasons, nothing written);
// the changes are shown beside the drive's values for the user to confirm
// (values the drive holds already are not written); then the drive is read
// once more and, when the plan is still the one shown, the changes are
// written and committed one by one and the report says what the drive took,
// what it refused and why, and what was not written.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "form/bindings.h"
#include "form/form_context.h"
#include "form/parameter_pages.h"
#include "i18n/messages.h"
#include "i18n/texts.h"
#include "params/backup.h"
#include "params/restore_review.h"
#include "ui/choices.h"

namespace selvane::form {

// A backup file in the automatic backups' folder, and when it was last
// written (seconds since the epoch).
struct AutomaticBackup {
    std::string path;
    int64_t modified = 0;
};

// The backup files (*.params, regular files) of a folder, newest first; none
// when the folder cannot be listed.
std::vector<AutomaticBackup> listAutomaticBackups(const std::string& folder);

// A restore read and planned, before anything is written.
struct RestorePreview {
    std::string path;
    // Why nothing may be written (the file, the drive's setup, the plan);
    // empty when the plan may go ahead.
    std::string refusal;
    params::Backup wanted;
    params::Backup present;
    params::RestorePlan plan;
    std::vector<params::PlannedChange> changes;
    std::size_t unchanged = 0;
};

// What a restore did, in words, and whether the drive took every value.
struct RestoreResult {
    std::string report;
    bool allTaken = false;
};

class SetupFiles {
public:
    SetupFiles(FormContext& ctx, ParameterPages& pages) : ctx_(ctx), pages_(pages) {}

    void bind(Bindings& bindings);

    // Asks for a file, saves the drive's setup there and says where (and
    // which of its values a load would refuse), or why not.
    void Button_saveSetupClick();
    // Offers the automatic backups (newest first) or a file, shows what
    // would change, and on Yes restores and reports.
    void Button_restoreSetupClick();

    // The steps of a restore, plain data in and out.
    RestorePreview prepare(const std::string& path);
    ui::ChangeConfirmation confirmationOf(const RestorePreview& preview) const;
    // Reads the drive again and applies the plan when it is still the one
    // previewed; else nothing is written and the report says why.
    RestoreResult apply(const RestorePreview& preview);

private:
    i18n::Language language() const;
    std::string text(i18n::Message m, std::initializer_list<std::string> args = {}) const;
    // The file to restore from: an automatic backup or one chosen; none
    // when the user cancelled.
    std::optional<std::string> chooseSource();
    std::string reportOf(const RestorePreview& preview, const params::RestoreReport& report,
                         bool& allTaken);

    FormContext& ctx_;
    ParameterPages& pages_;
};

}  // namespace selvane::form
