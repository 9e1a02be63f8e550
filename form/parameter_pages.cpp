#include "form/parameter_pages.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>

#include "common/file_access.h"
#include "form/field_value.h"
#include "form/pages.h"
#include "i18n/messages.h"
#include "i18n/texts.h"
#include "modbus/result_text.h"
#include "params/backup.h"
#include "params/drive_setup.h"
#include "params/page_reads.h"
#include "params/parameter_table.h"
#include "params/verdict.h"

namespace selvane::form {

using C = ui::Control;
using params::Param;

namespace {

constexpr uint32_t kBlack = 0xFF000000;

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

void ParameterPages::bind(Bindings& b) {
    for (const params::ParameterInfo& info : params::parameterTable()) {
        const Param p = info.param;
        const UiEvent key =
            info.key == params::ConfirmKey::keyDown ? UiEvent::EnterKeyDown : UiEvent::EnterKeyUp;
        b.on(info.field, key, [this, p] { confirmField(p, params::Confirmation::enter); });
        b.on(info.field, UiEvent::Exit,
             [this, p] { confirmField(p, params::Confirmation::leave); });
    }
    b.on(C::ComboEdit_countDir, UiEvent::ClosePopup, [this] { ComboEdit_countDirClosePopup(); });
    b.on(C::ComboEdit_incremental, UiEvent::ClosePopup,
         [this] { ComboEdit_incrementalClosePopup(); });
    b.on(C::ComboEdit_watchdog, UiEvent::ClosePopup, [this] { ComboEdit_watchdogClosePopup(); });
    b.on(C::ComboEdit_disabilitaFreno, UiEvent::ClosePopup,
         [this] { ComboEdit_disabilitaFrenoClosePopup(); });
    b.on(C::ComboEdit_Coppia, UiEvent::ClosePopup, [this] { ComboEdit_CoppiaClosePopup(); });
    b.on(C::ComboEdit_out1, UiEvent::ClosePopup, [this] { ComboEdit_out1ClosePopup(); });
    b.on(C::ComboEdit_out2, UiEvent::ClosePopup, [this] { ComboEdit_out2ClosePopup(); });
    b.on(C::ComboEdit_out3, UiEvent::ClosePopup, [this] { ComboEdit_out3ClosePopup(); });
    b.on(C::Button_default, UiEvent::Click, [this] { Button_defaultClick(); });
    b.on(C::Button_defaultAdv, UiEvent::Click, [this] { Button_defaultClick(); });
}

params::EntryContext ParameterPages::entryContext() const {
    return params::entryContextOf(ctx_.identity, ctx_.link.map);
}

Result ParameterPages::readParameter(Param p) {
    const params::ParameterRead read =
        params::readParameter(p, io_, ctx_.parameters, ctx_.identity.modelIndex);
    fields_.show(read.display);
    return read.result;
}

params::TargetWindowRead ParameterPages::readTargetWindow() {
    params::TargetWindowRead read =
        params::readTargetWindow(io_, ctx_.parameters, ctx_.identity.modelIndex);
    fields_.show(read.display);
    return read;
}

Result ParameterPages::runPageRead(const params::PageRead& read) {
    using K = params::PageRead::Kind;
    switch (read.kind) {
        case K::parameter: return readParameter(read.param);
        case K::countDir: return readCountDir();
        case K::incrementalJog: return readIncrementalJog();
        case K::watchdog: return readWatchdog();
        case K::autoBrake: return readAutoBrake();
        case K::axisTorque: return readAxisTorque();
        case K::outputs: return readOutputs();
    }
    return -1;
}

Result ParameterPages::readPageParameters(int pageCode) {
    ui::View& view = ctx_.view;
    view.setFill(C::Text_infoShort, kBlack);
    view.setText(C::Text_infoShort, ctx_.identity.modelLine);
    hideOutcomes();
    int32_t result = readParameter(Param::target);
    if (result != 0) {
        showInRed("Connection ERROR");
        return result;
    }
    result |= authority_.readSerialControl();
    for (const params::PageRead& read : params::pageReads(pageCode)) result |= runPageRead(read);
    result |= polling_.readAlarmWord();
    return result;
}

void ParameterPages::showInRed(const std::string& reason) {
    ctx_.view.setText(C::Text_infoShort, reason);
    ctx_.view.setVisible(C::Text_infoShort, true);
    ctx_.view.setFill(C::Text_infoShort, ui::colour::red);
}

void ParameterPages::showIfFailed(Result change, Result readBack) {
    if (!change.ok() || !readBack.ok()) showInRed("Connection ERROR");
}

namespace {

// The caption that names a parameter's unit, where its field has one.
std::optional<C> unitCaptionOf(Param p) {
    switch (p) {
        case Param::workSpeed: return C::Label_workSpeed;
        case Param::jogSpeed: return C::Label_jogSpeed;
        case Param::acceleration: return C::Label_acceleration;
        case Param::deceleration: return C::Label_deceleration;
        default: return std::nullopt;
    }
}

}  // namespace

void ParameterPages::showRefused(Param p, const params::EntryOutcome& out) {
    // The unit as the caption shows it ("Jog speed [pulse/s]"): the one of
    // the identified model, in the window's language.
    std::string unit;
    if (const std::optional<C> caption = unitCaptionOf(p)) {
        const std::string text = ctx_.view.text(*caption);
        const std::size_t open = text.find('[');
        const std::size_t close = text.find(']', open);
        if (open != std::string::npos && close != std::string::npos)
            unit = " " + text.substr(open + 1, close - open - 1);
    }
    showInRed(i18n::message(i18n::languageOf(ctx_.italianLanguage), i18n::Message::entryOutOfRange,
                            {std::to_string(out.value), std::to_string(out.rule.lower),
                             std::to_string(out.rule.upper), unit}));
}

void ParameterPages::enterParameter(Param p, params::Confirmation how) {
    const params::EntryOutcome out =
        params::enterParameter(p, fields_.entries(), io_, ctx_.parameters, entryContext(), how);
    fields_.show(out);
    if (out.status == params::EntryStatus::unchanged) return;
    if (out.status == params::EntryStatus::noRule) showInRed(out.message);
    if (out.status == params::EntryStatus::outOfRange) showRefused(p, out);
    showOutcome(p, out);
}

void ParameterPages::confirmField(Param p, params::Confirmation how) {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    enterParameter(p, how);
}

i18n::Language ParameterPages::language() const {
    return ctx_.italianLanguage != 0 ? i18n::Language::Italian : i18n::Language::English;
}

i18n::Message verdictMessage(params::Verdict v) {
    using V = params::Verdict;
    using M = i18n::Message;
    switch (v) {
        case V::taken:
        case V::takenAlreadyInvalid: break;
        case V::refusedMarked: return M::entryNotTakenMarked;
        case V::refusedNewInvalid: return M::entryNotTakenInvalid;
        case V::notConfirmed: return M::entryNotConfirmed;
        case V::notConfirmedInvalid: return M::entryNotConfirmedInvalid;
    }
    return M::entryTakenAlreadyInvalid;
}

void ParameterPages::showOutcome(Param p, const params::EntryOutcome& out) {
    const params::ParameterInfo& info = params::parameterInfo(p);
    const i18n::Language lang = language();
    if (out.status == params::EntryStatus::writeFailed) {
        showOutcomeText(info.field, info.page,
                        i18n::message(lang, i18n::Message::entryNotWritten,
                                      {modbus::describeResult(out.writeResult)}),
                        true);
        return;
    }
    if (out.status != params::EntryStatus::written) return;
    if (!out.dependentsRefused.empty()) {
        std::string captions;
        for (Param d : out.dependentsRefused)
            captions += (captions.empty() ? "" : ", ") +
                        fieldCaption(ctx_.view, params::parameterInfo(d).field);
        showOutcomeText(info.field, info.page,
                        i18n::message(lang, i18n::Message::entryDependentsRefused, {captions}),
                        true);
        return;
    }
    if (out.verdict == params::Verdict::taken) return;
    showOutcomeText(info.field, info.page, i18n::message(lang, verdictMessage(out.verdict)),
                    !params::isTaken(out.verdict));
}

void ParameterPages::showOutcomeText(ui::Control field, int page, const std::string& text,
                                     bool notTaken) {
    const C label = page == page::setup           ? C::Label_setupOutcome
                    : page == page::advancedSetup ? C::Label_advSetupOutcome
                                                  : C::Form1;
    if (label == C::Form1) {
        // The main page's target has no line of its own: the top line says it.
        if (notTaken) showInRed(text);
        return;
    }
    ui::View& view = ctx_.view;
    // Under the field, as wide as the field, its mark and the gap to the
    // next column.
    const ui::Rect f = view.geometry(field);
    view.setGeometry(label, {f.x, f.y + f.height, f.width + f.width * 3 / 10, 14});
    view.setText(label, text);
    view.setFill(label, notTaken ? ui::colour::red : kBlack);
    view.setVisible(label, true);
}

void ParameterPages::hideOutcomes() {
    ctx_.view.setVisible(C::Label_setupOutcome, false);
    ctx_.view.setVisible(C::Label_advSetupOutcome, false);
}

std::optional<int32_t> ParameterPages::enterTarget() {
    const params::EntryOutcome out = params::enterParameter(Param::target, fields_.entries(), io_,
                                                            ctx_.parameters, entryContext());
    fields_.show(out);
    if (out.status == params::EntryStatus::conversionError) return std::nullopt;
    if (out.status == params::EntryStatus::noRule) {
        showInRed(out.message);
        return std::nullopt;
    }
    if (out.status == params::EntryStatus::outOfRange) showRefused(Param::target, out);
    // A target that did not reach the drive: no move toward the one it held.
    if (out.status == params::EntryStatus::writeFailed) {
        showInRed("Connection ERROR");
        return std::nullopt;
    }
    return ctx_.parameters.target;
}

// ----------------------------------------------------------------- selectors

Result ParameterPages::readCountDir() {
    int item = ctx_.view.itemIndex(C::ComboEdit_countDir);
    const int32_t r = options_.readCountDir(item);
    if (r == 0) ctx_.view.setItemIndex(C::ComboEdit_countDir, item);
    languages_.refreshSelectorCaptions();
    return r;
}

Result ParameterPages::readIncrementalJog() {
    int item = 0;
    const int32_t r = options_.readIncrementalJog(item);
    ctx_.view.setItemIndex(C::ComboEdit_incremental, item);
    ctx_.view.setVisible(C::Label_vediIncremento, item == 1);
    return r;
}

Result ParameterPages::readWatchdog() {
    int item = 0;
    const int32_t r = options_.readWatchdog(item);
    ctx_.view.setItemIndex(C::ComboEdit_watchdog, item);
    return r;
}

Result ParameterPages::readAutoBrake() {
    int item = 0;
    const int32_t r = options_.readAutoBrake(item);
    ctx_.view.setItemIndex(C::ComboEdit_disabilitaFreno, item);
    languages_.refreshSelectorCaptions();
    return r;
}

Result ParameterPages::readAxisTorque() {
    int item = ctx_.view.itemIndex(C::ComboEdit_Coppia);
    const int32_t r = options_.readAxisTorque(item);
    if (r == 0) ctx_.view.setItemIndex(C::ComboEdit_Coppia, item);
    languages_.refreshSelectorCaptions();
    return r;
}

Result ParameterPages::readOutputs() {
    params::Outputs o;
    const int32_t r = options_.readOutputs(ctx_.identity.modelIndex, o);
    ctx_.view.setItemIndex(C::ComboEdit_out1, o.out1 ? 1 : 0);
    ctx_.view.setItemIndex(C::ComboEdit_out2, o.out2 ? 1 : 0);
    ctx_.view.setItemIndex(C::ComboEdit_out3, o.out3 ? 1 : 0);
    return r;
}

void ParameterPages::ComboEdit_countDirClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    // The counting direction is a register of the stored setup: written,
    // committed and judged as a parameter is.
    const params::SelectorChange change = params::changeSelector(
        params::Selector::countDir, ctx_.view.itemIndex(C::ComboEdit_countDir) == 1 ? 1 : 0, io_,
        options_, ctx_.identity.deviceProfile);
    showIfFailed(change.write, readCountDir());
    if (change.verdict && *change.verdict != params::Verdict::taken)
        showOutcomeText(C::ComboEdit_countDir, page::setup,
                        i18n::message(language(), verdictMessage(*change.verdict)),
                        !params::isTaken(*change.verdict));
}

void ParameterPages::ComboEdit_incrementalClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const bool on = ctx_.view.itemIndex(C::ComboEdit_incremental) == 1;
    const Result written = options_.setIncrementalJog(on);
    showIfFailed(written);
    if (!written.ok()) return;
    ctx_.view.setVisible(C::Label_vediIncremento, on);
}

void ParameterPages::ComboEdit_watchdogClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const Result written = options_.setWatchdog(ctx_.view.itemIndex(C::ComboEdit_watchdog) == 1);
    showIfFailed(written, readWatchdog());
}

void ParameterPages::ComboEdit_disabilitaFrenoClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const Result written =
        options_.setAutoBrakeDisabled(ctx_.view.itemIndex(C::ComboEdit_disabilitaFreno) == 1);
    const Result brake = readAutoBrake();
    showIfFailed(written, brake.ok() ? readOutputs() : brake);
}

void ParameterPages::ComboEdit_CoppiaClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const Result written = options_.setAxisTorque(ctx_.view.itemIndex(C::ComboEdit_Coppia));
    showIfFailed(written, readAxisTorque());
}

void ParameterPages::ComboEdit_out1ClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const Result written = options_.setOut1(ctx_.view.itemIndex(C::ComboEdit_out1) == 1);
    showIfFailed(written, readOutputs());
}

void ParameterPages::ComboEdit_out2ClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const Result written = options_.setOut2(ctx_.view.itemIndex(C::ComboEdit_out2) == 1);
    const Result outputs = readOutputs();
    showIfFailed(written, outputs.ok() ? readAutoBrake() : outputs);
}

void ParameterPages::ComboEdit_out3ClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const Result written = options_.setOut3(ctx_.view.itemIndex(C::ComboEdit_out3) == 1);
    showIfFailed(written, readOutputs());
}

// ------------------------------------------------------------------ defaults

std::string ParameterPages::backupFolder() const {
    if (!ctx_.settings.backupFolder.empty()) return ctx_.settings.backupFolder;
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : ".") + "/.local/share";
    }
    return base + "/selvane-setup/backups";
}

std::string ParameterPages::saveSetup(const std::string& path, std::vector<std::string>& outside) {
    const params::DriveSetupRead setup = params::readDriveSetup(io_, options_, ctx_.identity);
    if (!setup.failures.empty())
        return "the drive's parameters could not be read (" +
               params::describeFailure(setup.failures.front()) + ")";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const ReplaceOutcome saved = replaceFileContents(path, params::writeBackup(setup.backup));
    if (!saved.ok)
        return "the backup could not be saved to " + path + ": " + describeReplace(saved);
    outside = params::valuesOutsideRules(setup.backup, entryContext());
    return {};
}

void ParameterPages::Button_defaultClick() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ui::View& view = ctx_.view;
    const std::string model = ctx_.identity.modelIndex >= 0
                                  ? params::backupIdentityOf(ctx_.identity).modelName
                                  : std::string("drive");
    const std::string path = backupFolder() + "/" + model + "-" + utcStamp() + ".params";
    if (!view.confirm("Restore the drive's own default parameters?\n"
                      "Its present parameters are saved first to\n" +
                      path))
        return;
    // No defaults without a copy of what they replace.
    std::vector<std::string> outside;
    if (const std::string problem = saveSetup(path, outside); !problem.empty()) {
        view.showError(i18n::message(language(), i18n::Message::defaultsNotRestored, {problem}));
        return;
    }

    drive::MotionCommands& c = ctx_.commands;
    view.setTimerEnabled(ui::TimerId::Timer1, false);
    int32_t failure = 0;
    const auto write = [&c, &failure] {
        if (const int32_t r = c.write(); r != 0 && failure == 0) failure = r;
    };
    // The options the defaults clear are cleared after the others were taken
    // from the drive.
    if (const int32_t r = c.write([](drive::CommandFlags& f) {
            f.loadDefaults = true;
            f.incrementalJog = false;
            f.watchdogOn = false;
        });
        r != 0)
        failure = r;
    c.flags.loadDefaults = false;
    write();
    c.flags.storeParams = true;
    write();
    c.flags.storeParams = false;
    write();
    // The page read shows its own failure ("Connection ERROR").
    (void)readPageParameters(ctx_.pages.currentPage);
    ctx_.poll.pollSlot = 0;
    view.setTimerEnabled(ui::TimerId::Timer1, true);
    // The pulses that did not all reach the drive are not passed over in
    // silence: the page shows what the drive holds now.
    if (failure != 0) {
        view.showError(i18n::message(language(), i18n::Message::defaultsMaybeNotRestored,
                                     {modbus::describeResult(failure)}));
        return;
    }
    std::string message = i18n::message(language(), i18n::Message::defaultsRestored, {path});
    if (!outside.empty()) {
        std::string lines;
        for (const std::string& o : outside) lines += (lines.empty() ? "" : "\n") + o;
        message +=
            "\n\n" + i18n::message(language(), i18n::Message::defaultsBackupOutsideRules, {lines});
    }
    view.showInformation(message);
}

}  // namespace selvane::form
