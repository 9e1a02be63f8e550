#pragma once
// The parameter pages: the read-back of a page (the target, the command
// authority, the page's parameters and selectors, the alarm word with the
// invalid-parameter marks), the confirmation of every parameter field (Enter,
// or leaving the field), the eight option selectors, and DEFAULT, which saves
// an automatic backup and asks before the drive restores its own defaults.
//
// Without a model the entry rules know (no drive identified, a model or gear
// outside the constant tables) every entry is refused: nothing is written,
// the field returns to the drive's value, and the reason shows in red where
// the model line stands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "form/bindings.h"
#include "form/command_authority.h"
#include "form/form_context.h"
#include "form/languages.h"
#include "form/parameter_fields.h"
#include "form/polling.h"
#include "i18n/messages.h"
#include "i18n/texts.h"
#include "params/drive_options.h"
#include "params/drive_parameter_io.h"
#include "params/entry.h"
#include "params/page_reads.h"
#include "params/selectors.h"
#include "params/verdict.h"

namespace selvane::form {

// The message under a field for a verdict that is not a plain "taken".
i18n::Message verdictMessage(params::Verdict v);

class ParameterPages {
public:
    ParameterPages(FormContext& ctx, Polling& polling, CommandAuthority& authority,
                   Languages& languages)
        : ctx_(ctx),
          polling_(polling),
          authority_(authority),
          languages_(languages),
          io_(ctx.link, ctx.commands, ctx.live, [&polling] { return polling.readAlarmWord(); }),
          fields_(ctx.view),
          options_(ctx.link, ctx.commands, ctx.lastControlWord) {}

    void bind(Bindings& bindings);

    // One parameter read into the cache and its field (the limit switches
    // with their delta spaces); 0 = read.
    Result readParameter(params::Param p);
    // The target window's parameters from the drive, into their fields.
    params::TargetWindowRead readTargetWindow();
    // The read-back of a page: "Connection ERROR" in red when the target
    // cannot be read (nothing else is read then); else the serial-control
    // register, the page's reads in order, the alarm word. The OR of the
    // results.
    Result readPageParameters(int pageCode);

    // Confirms a field: its Enter key confirms it as it stands, leaving it
    // only when the user changed it. Whether the drive took the value shows
    // under the field.
    void enterParameter(params::Param p, params::Confirmation how = params::Confirmation::enter);
    // START's target entry: the target confirmed, then the target the drive
    // holds; nothing when the entry ended at a conversion error or without a
    // rule.
    std::optional<int32_t> enterTarget();

    // The selectors' list-closing handlers.
    void ComboEdit_countDirClosePopup();
    void ComboEdit_incrementalClosePopup();
    void ComboEdit_watchdogClosePopup();
    void ComboEdit_disabilitaFrenoClosePopup();
    void ComboEdit_CoppiaClosePopup();
    void ComboEdit_out1ClosePopup();
    void ComboEdit_out2ClosePopup();
    void ComboEdit_out3ClosePopup();

    // The read-backs; each the result of its read.
    Result readCountDir();
    Result readIncrementalJog();
    Result readWatchdog();
    Result readAutoBrake();
    Result readAxisTorque();
    Result readOutputs();

    // Both DEFAULT buttons: asks first (default No), naming the automatic
    // backup; on Yes saves it and, only when it was saved, has the drive
    // restore and store its defaults, reads the page back and says where
    // the backup is (and which of its values a load would refuse).
    void Button_defaultClick();
    // The folder of the automatic backups.
    std::string backupFolder() const;
    // Reads the drive's whole setup and saves it to path (its folder made
    // when missing); why not, in English, or nothing. outside: the values a
    // load of it would refuse.
    std::string saveSetup(const std::string& path, std::vector<std::string>& outside);

    // What Save setup… and Restore setup… work through: the same parameter
    // access and options as the page's entries.
    params::DriveParameterIo& parameterIo() { return io_; }
    params::DriveOptions& driveOptions() { return options_; }
    params::EntryContext entryContext() const;

private:
    void confirmField(params::Param p, params::Confirmation how);
    // The outcome of an entry under its field (hidden when the drive took
    // the value and has nothing more to say).
    void showOutcome(params::Param p, const params::EntryOutcome& out);
    void showOutcomeText(ui::Control field, int page, const std::string& text, bool notTaken);
    void hideOutcomes();
    i18n::Language language() const;
    void showInRed(const std::string& reason);
    // An entry outside its accepted range: the range, with the unit its
    // field's caption names, in the information line.
    void showRefused(params::Param p, const params::EntryOutcome& out);
    // A selector's change or its read-back that failed: "Connection ERROR"
    // in red (the selector shows what the drive was last seen to hold).
    void showIfFailed(Result change, Result readBack = 0);
    Result runPageRead(const params::PageRead& read);

    FormContext& ctx_;
    Polling& polling_;
    CommandAuthority& authority_;
    Languages& languages_;
    params::DriveParameterIo io_;
    ParameterFields fields_;
    params::DriveOptions options_;
};

}  // namespace selvane::form
