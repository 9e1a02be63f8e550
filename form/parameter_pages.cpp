#include "form/parameter_pages.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>

#include "drive/result_text.h"
#include "form/pages.h"
#include "params/backup.h"
#include "params/drive_setup.h"
#include "params/page_reads.h"
#include "params/parameter_table.h"

namespace selvane::form {

using C = ui::Control;
using params::Param;

namespace {

constexpr uint32_t kBlack = 0xFF000000;

// The caption beside each parameter field, which names the field in the
// conversion error.
constexpr std::pair<C, C> kFieldCaptions[] = {
    {C::Edit_target, C::Label_targPosition},
    {C::Edit_pulsePerRev, C::Label_pulsePerRev},
    {C::Edit_preset, C::Label_preset},
    {C::Edit_jogStepLenght, C::Label_JogStepLenght},
    {C::Edit_limit1, C::Label_limit1},
    {C::Edit_limit0, C::Label_limit0},
    {C::Edit_deltaSpacePos, C::Label_deltaSpacePos},
    {C::Edit_deltaSpaceNeg, C::Label_deltaSpaceNeg},
    {C::Edit_workSpeed, C::Label_workSpeed},
    {C::Edit_jogSpeed, C::Label_jogSpeed},
    {C::Edit_acceleration, C::Label_acceleration},
    {C::Edit_deceleration, C::Label_deceleration},
    {C::Edit_maxFollErr, C::Label_maxFoll},
    {C::Edit_posWinTime, C::Label_posWinTime},
    {C::Edit_posWin, C::Label_posWin},
    {C::Edit_kpPosLoop, C::Label_kpPosLoop},
    {C::Edit_kiPosLoop, C::Label_kiPosLoop},
    {C::Edit_startTorqTime, C::Label_startTorqTime},
    {C::Edit_startTorq, C::Label_startTorq},
    {C::Edit_maxCurr, C::Label_maxCurr},
    {C::Edit_kpCurrLoop, C::Label_kpCurr},
    {C::Edit_kiCurrLoop, C::Label_kiCurr},
};

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

void WindowParameterIo::showConversionError(ui::Control field, const std::string& message) {
    std::string caption = ui::controlInfo(field).name;
    for (const auto& [edit, label] : kFieldCaptions)
        if (edit == field) caption = ctx_.view.text(label);
    ctx_.view.showError(message + " (" + caption + ")");
}

void ParameterPages::bind(Bindings& b) {
    for (const params::ParameterInfo& info : params::parameterTable()) {
        const Param p = info.param;
        const UiEvent key =
            info.key == params::ConfirmKey::keyDown ? UiEvent::EnterKeyDown : UiEvent::EnterKeyUp;
        b.on(info.field, key, [this, p] { confirmField(p); });
        b.on(info.field, UiEvent::Exit, [this, p] { confirmField(p); });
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

int32_t ParameterPages::readParameter(Param p) {
    return params::readParameter(p, io_, ctx_.parameters, ctx_.identity.modelIndex);
}

int32_t ParameterPages::runPageRead(const params::PageRead& read) {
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

int32_t ParameterPages::readPageParameters(int pageCode) {
    ui::View& view = ctx_.view;
    view.setFill(C::Text_infoShort, kBlack);
    view.setText(C::Text_infoShort, ctx_.identity.modelLine);
    int32_t result = readParameter(Param::target);
    if (result != 0) {
        showInRed("Connection ERROR");
        return result;
    }
    result |= authority_.readSerialControl();
    for (const params::PageRead& read : params::pageReads(pageCode)) result |= runPageRead(read);
    polling_.readAlarmWord();
    return result;
}

void ParameterPages::showInRed(const std::string& reason) {
    ctx_.view.setText(C::Text_infoShort, reason);
    ctx_.view.setVisible(C::Text_infoShort, true);
    ctx_.view.setFill(C::Text_infoShort, ui::colour::red);
}

void ParameterPages::enterParameter(Param p) {
    const params::EntryOutcome out =
        params::enterParameter(p, io_, ctx_.parameters, entryContext());
    if (out.status == params::EntryStatus::noRule) showInRed(out.message);
}

void ParameterPages::confirmField(Param p) {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    enterParameter(p);
}

std::optional<int32_t> ParameterPages::enterTarget() {
    const params::EntryOutcome out =
        params::enterParameter(Param::target, io_, ctx_.parameters, entryContext());
    if (out.status == params::EntryStatus::conversionError) return std::nullopt;
    if (out.status == params::EntryStatus::noRule) {
        showInRed(out.message);
        return std::nullopt;
    }
    // A target that did not reach the drive: no move toward the one it held.
    if (out.status == params::EntryStatus::writeFailed) {
        showInRed("Connection ERROR");
        return std::nullopt;
    }
    return ctx_.parameters.target;
}

// ----------------------------------------------------------------- selectors

int32_t ParameterPages::readCountDir() {
    int item = ctx_.view.itemIndex(C::ComboEdit_countDir);
    const int32_t r = options_.readCountDir(item);
    if (r == 0) ctx_.view.setItemIndex(C::ComboEdit_countDir, item);
    languages_.refreshSelectorCaptions();
    return r;
}

int32_t ParameterPages::readIncrementalJog() {
    int item = 0;
    const int32_t r = options_.readIncrementalJog(item);
    ctx_.view.setItemIndex(C::ComboEdit_incremental, item);
    ctx_.view.setVisible(C::Label_vediIncremento, item == 1);
    return r;
}

int32_t ParameterPages::readWatchdog() {
    int item = 0;
    const int32_t r = options_.readWatchdog(item);
    ctx_.view.setItemIndex(C::ComboEdit_watchdog, item);
    return r;
}

int32_t ParameterPages::readAutoBrake() {
    int item = 0;
    const int32_t r = options_.readAutoBrake(item);
    ctx_.view.setItemIndex(C::ComboEdit_disabilitaFreno, item);
    languages_.refreshSelectorCaptions();
    return r;
}

int32_t ParameterPages::readAxisTorque() {
    int item = ctx_.view.itemIndex(C::ComboEdit_Coppia);
    const int32_t r = options_.readAxisTorque(item);
    if (r == 0) ctx_.view.setItemIndex(C::ComboEdit_Coppia, item);
    languages_.refreshSelectorCaptions();
    return r;
}

int32_t ParameterPages::readOutputs() {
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
    options_.writeCountDir(ctx_.view.itemIndex(C::ComboEdit_countDir) == 1 ? 1 : 0);
    readCountDir();
}

void ParameterPages::ComboEdit_incrementalClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    const bool on = ctx_.view.itemIndex(C::ComboEdit_incremental) == 1;
    if (options_.setIncrementalJog(on) != 0) return;
    ctx_.view.setVisible(C::Label_vediIncremento, on);
}

void ParameterPages::ComboEdit_watchdogClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    options_.setWatchdog(ctx_.view.itemIndex(C::ComboEdit_watchdog) == 1);
    readWatchdog();
}

void ParameterPages::ComboEdit_disabilitaFrenoClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    options_.setAutoBrakeDisabled(ctx_.view.itemIndex(C::ComboEdit_disabilitaFreno) == 1);
    readAutoBrake();
    readOutputs();
}

void ParameterPages::ComboEdit_CoppiaClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    options_.setAxisTorque(ctx_.view.itemIndex(C::ComboEdit_Coppia));
    readAxisTorque();
}

void ParameterPages::ComboEdit_out1ClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    options_.setOut1(ctx_.view.itemIndex(C::ComboEdit_out1) == 1);
    readOutputs();
}

void ParameterPages::ComboEdit_out2ClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    options_.setOut2(ctx_.view.itemIndex(C::ComboEdit_out2) == 1);
    readOutputs();
    readAutoBrake();
}

void ParameterPages::ComboEdit_out3ClosePopup() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    options_.setOut3(ctx_.view.itemIndex(C::ComboEdit_out3) == 1);
    readOutputs();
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

std::string ParameterPages::saveAutomaticBackup(const std::string& path) {
    const params::DriveSetupRead setup = params::readDriveSetup(io_, options_, ctx_.identity);
    if (!setup.failures.empty())
        return "the drive's parameters could not be read (" + setup.failures.front() + ")";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string partial = path + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << params::writeBackup(setup.backup);
        file.flush();
        if (!file) return "the backup could not be written to " + path;
    }
    std::filesystem::rename(partial, path, ec);
    if (ec) return "the backup could not be written to " + path + " (" + ec.message() + ")";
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
    if (const std::string problem = saveAutomaticBackup(path); !problem.empty()) {
        view.showError("The defaults were not restored: " + problem + ".");
        return;
    }

    drive::MotionCommands& c = ctx_.commands;
    view.setTimerEnabled(ui::TimerId::Timer1, false);
    int32_t failure = 0;
    const auto write = [&c, &failure] {
        if (const int32_t r = c.write(); r != 0 && failure == 0) failure = r;
    };
    c.flags.loadDefaults = true;
    c.flags.incrementalJog = false;
    c.flags.watchdogOn = false;
    write();
    c.flags.loadDefaults = false;
    write();
    c.flags.storeParams = true;
    write();
    c.flags.storeParams = false;
    write();
    readPageParameters(ctx_.pages.currentPage);
    ctx_.poll.pollSlot = 0;
    view.setTimerEnabled(ui::TimerId::Timer1, true);
    // The pulses that did not all reach the drive are not passed over in
    // silence: the page shows what the drive holds now.
    if (failure != 0)
        view.showError(
            "The defaults may not have been restored: a write of the control word "
            "failed (" +
            drive::describeDriveResult(failure) + ").");
}

}  // namespace selvane::form
