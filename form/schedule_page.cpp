#include "form/schedule_page.h"

#include <algorithm>

#include "common/clock.h"
#include "drive/results.h"
#include "form/schedule_controls.h"
#include "i18n/bit_names.h"
#include "i18n/messages.h"
#include "modbus/result_text.h"
#include "params/target_window.h"
#include "schedule/run_end.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using schedule::DisplayStep;

// Bit 5 of the status word: "Alarm occurred".
constexpr std::size_t alarmOccurredBit = 5;

// Waits of a run at least this long end early once the window closes; the
// shorter ones are the widths of the start and stop pulses, which stay whole
// so that the drive sees each pulse.
constexpr uint32_t interruptibleMs = 100;

}  // namespace

void SchedulePage::RunSleeper::sleepMs(uint32_t ms) {
    if (ms < interruptibleMs) {
        selvane::sleepMs(ms);
        return;
    }
    const uint32_t start = nowMs();
    while (!closing_.load()) {
        const uint32_t passed = nowMs() - start;
        if (passed >= ms) return;
        selvane::sleepMs(std::min<uint32_t>(ms - passed, 10));
    }
}

void SchedulePage::RunPollingHold::holdPolling(bool hold) {
    flags_.pollingHeld.store(hold ? 1 : 0);
    if (!hold) return;
    while (flags_.pollTickActive.load() != 0 && !flags_.isShutDown() && !closing_.load())
        flags_.waitStep();
}

SchedulePage::SchedulePage(FormContext& ctx, WindowLayout& layout, Polling& polling,
                           MotionButtons& motion, CommandAuthority& authority,
                           ParameterPages& parameters)
    : ctx_(ctx),
      layout_(layout),
      polling_(polling),
      authority_(authority),
      parameters_(parameters),
      drive_(ctx.link, ctx.lastControlWord,
             [&live = ctx.live](uint16_t word) { live.storeStatusWord(word); }),
      hold_(ctx.link.flags(), closing_) {
    // EMERGENCY during a run presses STOP: the run ends as for STOP.
    motion.onEmergencyDuringSchedule([this] {
        stop_.press();
        ctx_.view.setChecked(C::Button_schedStop, true);
    });
    // Before the link is shut down, so that the stop pulses reach the drive.
    ctx_.closing.add([this] { endForClosing(); });
    // The position the polling reads shows on the page while a run goes.
    polling.onTickEnded([this] {
        if (info_.running()) showInfo();
    });
}

SchedulePage::~SchedulePage() { endForClosing(); }

void SchedulePage::bind(Bindings& bindings) {
    bindings.on(C::Button_addSchedule, UiEvent::Click, [this] { Button_addScheduleClick(); });
    bindings.on(C::Button_removeSchedule, UiEvent::Click, [this] { Button_removeScheduleClick(); });
    bindings.on(C::Button_clearSched, UiEvent::Click, [this] { Button_clearSchedClick(); });
    bindings.on(C::Switch_schedLoop, UiEvent::Switch, [this] { Switch_schedLoopSwitch(); });
    bindings.on(C::Button_saveSched, UiEvent::Click, [this] { Button_saveSchedClick(); });
    bindings.on(C::Button_openSched, UiEvent::Click, [this] { Button_openSchedClick(); });
    bindings.on(C::Button_schedStart, UiEvent::Click, [this] { Button_schedStartClick(); });
    bindings.on(C::Button_schedStop, UiEvent::MouseDown, [this] { Button_schedStopMouseDown(); });
}

// ------------------------------------------------------------------ editing

void SchedulePage::readPage() {
    for (std::size_t k = 0; k < scheduleStepControls.size(); ++k) {
        const int step = static_cast<int>(k);
        editor_.setTargetText(step, ctx_.view.text(scheduleStepControls[k].target));
        editor_.setWaitText(step, ctx_.view.text(scheduleStepControls[k].time));
    }
    editor_.setLoop(ctx_.view.checked(C::Switch_schedLoop));
}

void SchedulePage::showEditor() {
    ui::View& view = ctx_.view;
    for (std::size_t k = 0; k < scheduleStepControls.size(); ++k) {
        const ScheduleStepControls& s = scheduleStepControls[k];
        const int step = static_cast<int>(k);
        view.setText(s.target, editor_.targetText(step));
        view.setText(s.time, editor_.waitText(step));
        const bool shown = editor_.stepShown(step);
        for (C c : {s.targetLabel, s.target, s.timeLabel, s.time}) view.setVisible(c, shown);
    }
    view.setChecked(C::Switch_schedLoop, editor_.loop());
    ctx_.scheduleStepCount = editor_.stepCount();
    // The add and remove buttons follow the count there.
    layout_.PlaceScheduleButtons();
    showMarks();
}

void SchedulePage::showMarks() {
    for (std::size_t k = 0; k < scheduleStepControls.size(); ++k) {
        const schedule::StepMark& m = editor_.mark(static_cast<int>(k));
        ctx_.view.setFill(scheduleStepControls[k].mark, m.fill);
        ctx_.view.setVisible(scheduleStepControls[k].mark, m.visible);
    }
}

void SchedulePage::Button_addScheduleClick() {
    if (ctx_.closed() || ctx_.scheduleRunning) return;
    readPage();
    if (editor_.add()) showEditor();
}

void SchedulePage::Button_removeScheduleClick() {
    if (ctx_.closed() || ctx_.scheduleRunning) return;
    readPage();
    if (editor_.remove()) showEditor();
}

void SchedulePage::Button_clearSchedClick() {
    if (ctx_.closed() || ctx_.scheduleRunning) return;
    editor_.ClearSchedule();
    showEditor();
}

void SchedulePage::Switch_schedLoopSwitch() {
    if (ctx_.closed()) return;
    // A flip that reaches a locked switch changes nothing under the run.
    if (ctx_.scheduleRunning) {
        ctx_.view.setChecked(C::Switch_schedLoop, editor_.loop());
        return;
    }
    editor_.setLoop(ctx_.view.checked(C::Switch_schedLoop));
}

// -------------------------------------------------------------------- files

void SchedulePage::showMessage(const std::string& text) { ctx_.view.showError(text); }

void SchedulePage::Button_saveSchedClick() {
    if (ctx_.closed() || ctx_.scheduleRunning) return;
    // The chooser runs an event loop of its own.
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ui::FileDialog dialog;
    dialog.filter = schedule::saveDialogFilter;
    dialog.defaultExtension = schedule::scheduleFileExtension;
    dialog.folder = saveFolder_;
    const std::optional<std::string> chosen = ctx_.view.chooseSaveFile(dialog);
    if (!chosen || ctx_.closed()) return;
    saveFolder_ = lastFile_.folder();
    saveFile(*chosen);
}

bool SchedulePage::saveFile(const std::string& path) {
    lastFile_.chosen(path);
    readPage();
    const schedule::FileOutcome out = schedule::saveSchedule(path, editor_);
    if (!out.ok) {
        info_.clear();
        showInfo();
        showMessage(out.describe(language()));
        return false;
    }
    info_.saved(path);
    showInfo();
    return true;
}

void SchedulePage::Button_openSchedClick() {
    if (ctx_.closed() || ctx_.scheduleRunning) return;
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    ui::FileDialog dialog;
    dialog.filter = schedule::openDialogFilter;
    dialog.defaultExtension = schedule::scheduleFileExtension;
    dialog.folder = lastFile_.folder();
    const std::optional<std::string> chosen = ctx_.view.chooseOpenFile(dialog);
    if (!chosen || ctx_.closed()) return;
    loadFile(*chosen);
}

bool SchedulePage::loadFile(const std::string& path) {
    lastFile_.chosen(path);
    readPage();
    const schedule::FileOutcome out = schedule::loadSchedule(path, editor_, reader_);
    // Only a file that was read whole changes the page: one that could not
    // be read or is malformed leaves the steps composed there as they were.
    if (!out.ok) {
        info_.clear();
        showInfo();
        showMessage(out.describe(language()));
        return false;
    }
    showEditor();
    info_.loaded(path);
    showInfo();
    return true;
}

// ---------------------------------------------------------------------- run

bool SchedulePage::driveReady() {
    if (!ctx_.link.portOpen()) {
        showMessage(i18n::message(language(), i18n::Message::scheduleNoPort));
        return false;
    }
    if (ctx_.identity.modelIndex < 0) {
        showMessage(i18n::message(language(), i18n::Message::scheduleNoDrive));
        return false;
    }
    // The run writes the control word: on a drive with a fieldbus the serial
    // link must command the axis, as for the motion buttons of the main page.
    // A read that fails keeps the authority last seen.
    (void)authority_.readSerialControl();
    if (!authority_.serialControl()) {
        showMessage(i18n::message(language(), i18n::Message::scheduleNoAuthority));
        return false;
    }
    // The target window as the drive holds it now, and its status word.
    if (const params::TargetWindowRead read = parameters_.readTargetWindow(); !read.result.ok()) {
        showMessage(i18n::message(language(), i18n::Message::scheduleWindowNotRead,
                                  {modbus::describeResult(read.result), hexCode(read.result)}));
        return false;
    }
    const int32_t r = polling_.readStatusWord();
    if (r != 0) {
        showMessage(i18n::message(language(), i18n::Message::scheduleWindowNotRead,
                                  {modbus::describeResult(r), hexCode(r)}));
        return false;
    }
    return true;
}

void SchedulePage::Button_schedStartClick() {
    if (ctx_.closed() || ctx_.scheduleRunning || thread_.running()) return;
    // The reads before the run let the interface process its events.
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    if (!driveReady() || ctx_.closed()) return;
    // From here to the page lock nothing lets the interface process events:
    // the run takes exactly the texts checked.
    readPage();
    const params::TargetWindow window =
        params::targetWindow(ctx_.parameters, ctx_.identity.modelIndex);
    const schedule::CheckOutcome check = editor_.CheckSchedule(window);
    showMarks();
    if (!check.conversionError.empty()) showMessage(check.conversionError);
    if (!check.passed) return;
    // A standing alarm refuses the run, naming the alarms.
    if (ctx_.live.statusBits()[alarmOccurredBit] != 0) {
        refuseForAlarm();
        return;
    }
    startRun();
}

void SchedulePage::refuseForAlarm() {
    // The alarm word names them; a read that fails says so in their place.
    const Result read = polling_.readAlarmWord();
    const std::string alarms = read.ok() ? i18n::alarmBitNames(ctx_.live.alarmWord(), language())
                                         : i18n::message(language(), i18n::Message::runAlarmNotRead,
                                                         {modbus::describeResult(read)});
    showMessage(i18n::message(language(), i18n::Message::scheduleAlarm,
                              {alarms.empty() ? std::string("-") : alarms}));
}

void SchedulePage::setRunLock(bool locked) {
    ui::View& view = ctx_.view;
    for (const ScheduleStepControls& s : scheduleStepControls) {
        view.setReadOnly(s.target, locked);
        view.setReadOnly(s.time, locked);
    }
    for (C c : controlsLockedByRun) view.setEnabled(c, !locked);
    // The motion buttons also need the command authority.
    authority_.applySerialControl();
}

void SchedulePage::startRun() {
    const std::optional<schedule::ScheduleSnapshot> snapshot = schedule::takeSnapshot(editor_);
    if (!snapshot) return;  // the check has converted every text already
    ctx_.scheduleRunning = true;
    ctx_.view.setValue(C::NumberBox1, editor_.stepCount());
    stop_.arm();
    ctx_.view.setChecked(C::Button_schedStop, false);
    runEnd_ = {};
    showRunEnd();
    info_.runStarted(*snapshot);
    showInfo();
    setRunLock(true);
    schedule::RunServices services{drive_, sleeper_, hold_, stop_, [this](const DisplayStep& step) {
                                       ctx_.view.post([this, step] {
                                           if (!ctx_.closed()) apply(step);
                                       });
                                   }};
    if (!thread_.start(*snapshot, services)) {
        // An earlier run's thread has not returned: nothing started.
        stop_.disarm();
        ctx_.scheduleRunning = false;
        setRunLock(false);
    }
}

void SchedulePage::Button_schedStopMouseDown() {
    if (ctx_.closed()) return;
    stop_.togglePress();
    ctx_.view.setChecked(C::Button_schedStop, stop_.requested());
}

void SchedulePage::apply(const DisplayStep& step) {
    info_.apply(step);
    if (step.kind != DisplayStep::Kind::EndScheduleRun) showInfo();
    switch (step.kind) {
        case DisplayStep::Kind::ShowRunTarget: ShowRunTarget(step.value); break;
        case DisplayStep::Kind::MarkStep: MarkStep(step.value); break;
        case DisplayStep::Kind::ShowStepProgress: ShowStepProgress(step.value); break;
        case DisplayStep::Kind::EndScheduleRun: EndScheduleRun(); break;
    }
}

void SchedulePage::ShowRunTarget(int32_t target) {
    if (runTarget_) runTarget_(target);
    ctx_.view.setText(C::Edit_target, std::to_string(target));
}

void SchedulePage::MarkStep(int32_t step) {
    editor_.MarkStep(step);
    showMarks();
}

void SchedulePage::ShowStepProgress(int32_t value) {
    progress_.ShowStepProgress(value);
    ctx_.view.setVisible(C::ProgressBar1, progress_.visible);
    ctx_.view.setValue(C::ProgressBar1, progress_.value);
}

void SchedulePage::EndScheduleRun() {
    stop_.disarm();
    // The run posted this as its last step: its thread returns at once.
    thread_.join();
    runEnd_ = thread_.outcome();
    ctx_.view.setChecked(C::Button_schedStop, false);
    MarkStep(-1);
    ctx_.scheduleRunning = false;
    setRunLock(false);
    info_.runEnded(runEnd_);
    showRunEnd();
}

void SchedulePage::showRunEnd() {
    const std::string text = schedule::describeRunEnd(runEnd_, language());
    ctx_.view.setText(C::Label_schedResult, text);
    ctx_.view.setVisible(C::Label_schedResult, !text.empty());
    showInfo();
}

void SchedulePage::showInfo() {
    const std::optional<int32_t> position =
        info_.running() ? std::optional<int32_t>(ctx_.live.actualPosition()) : std::nullopt;
    const std::string text = info_.text(language(), position);
    ctx_.view.setText(C::Label_schedInfo, text);
    // The reason a run failed has the line.
    ctx_.view.setVisible(C::Label_schedInfo,
                         !text.empty() && !ctx_.view.visible(C::Label_schedResult));
}

void SchedulePage::endForClosing() {
    if (thread_.running()) {
        stop_.press();
        ctx_.view.setChecked(C::Button_schedStop, true);
    }
    // The run's waits end early; the widths of its pulses stay.
    closing_.store(true);
    thread_.stopAndJoin();
}

}  // namespace selvane::form
