#pragma once
// The schedule page (page 6): up to six steps of a target and a waiting
// time, the loop switch, add/remove, CLEAR, SAVE and LOAD of schedule files,
// and START/STOP of a run.
//
// The page mirrors a ScheduleEditor: a handler first takes the texts and the
// loop switch from the page into the editor, changes the editor, then shows
// it again (steps, buttons, marks). The run goes on a thread of its own
// (schedule/schedule_thread.h) with the drive operations over the link; its
// display steps are posted to the interface thread and applied there in
// order. While it runs the page is locked, STOP is a toggle and EMERGENCY
// presses it; closing the window stops it with its stop pulses and joins it
// before the port goes away.
//
// Where the drive's user guide leaves a run unsafe, the page is stricter:
// START needs an open port, an identified drive (a run without one would
// mark steps reached that no axis reached), the serial link's command
// authority and a drive without alarms, reads the target window's values
// from the drive itself, and says why when it refuses (naming the alarms); a schedule file that
// cannot be read says why in a message; a failed save is reported and keeps
// the previous file. A run that ends because a step's target or start pulse
// did not reach the drive, the drive stopped answering or raised an alarm, or
// a stop pulse did not reach it, says so in red under the loop switch
// (Label_schedResult) until the next START.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "form/bindings.h"
#include "form/command_authority.h"
#include "form/form_context.h"
#include "form/motion_buttons.h"
#include "form/parameter_pages.h"
#include "form/polling.h"
#include "form/schedule_run_view.h"
#include "form/window_layout.h"
#include "schedule/editor.h"
#include "schedule/file_format.h"
#include "schedule/file_io.h"
#include "schedule/link_drive.h"
#include "schedule/run_services.h"
#include "schedule/schedule_thread.h"

namespace selvane::form {

class SchedulePage {
public:
    SchedulePage(FormContext& ctx, WindowLayout& layout, Polling& polling, MotionButtons& motion,
                 CommandAuthority& authority, ParameterPages& parameters);
    // A run still in progress is stopped (with its stop pulses) and joined.
    ~SchedulePage();
    SchedulePage(const SchedulePage&) = delete;
    SchedulePage& operator=(const SchedulePage&) = delete;
    void bind(Bindings& bindings);

    void Button_addScheduleClick();
    void Button_removeScheduleClick();
    void Button_clearSchedClick();
    // The loop flag is the switch's own state; nothing else happens.
    void Switch_schedLoopSwitch();
    void Button_saveSchedClick();
    void Button_openSchedClick();
    void Button_schedStartClick();
    // Mouse down on STOP: during a run each press flips the stop request.
    void Button_schedStopMouseDown();

    // LOAD and SAVE after the dialog: the file chosen. False when nothing
    // was loaded or saved; the reason is then shown in a message.
    bool loadFile(const std::string& path);
    bool saveFile(const std::string& path);

    // Told of each target a run commands, as it shows it: the plot's markers.
    void onRunTarget(std::function<void(int32_t target)> note) { runTarget_ = std::move(note); }

    // The display steps of a run, applied on the interface thread.
    void ShowRunTarget(int32_t target);
    void MarkStep(int32_t step);
    void ShowStepProgress(int32_t value);
    void EndScheduleRun();
    // Why the last run ended, in the window's language (after a language
    // change too); nothing for a run that completed or was stopped.
    void showRunEnd();
    // The page's information line: the run under way (the axis position and
    // the step), how the last run ended, the file last saved or loaded.
    void showInfo();

    const schedule::ScheduleEditor& editor() const { return editor_; }
    const schedule::LastScheduleFile& lastScheduleFile() const { return lastFile_; }
    // Closing the window: a run is stopped as by STOP (with its stop pulses)
    // and its thread joined. Idempotent.
    void endForClosing();
    // True while the run's thread has not returned.
    bool threadRunning() const { return thread_.running(); }
    bool stopRequested() const { return stop_.requested(); }

private:
    // The waits of a run, cut short once the window closes.
    class RunSleeper final : public schedule::Sleeper {
    public:
        explicit RunSleeper(const std::atomic<bool>& closing) : closing_(closing) {}
        void sleepMs(uint32_t ms) override;

    private:
        const std::atomic<bool>& closing_;
    };
    // The polling hold of the link flags; a hold that waits for a polling
    // tick gives up once the window closes (the tick may be suspended below
    // the closing on the interface thread, and will read nothing more).
    class RunPollingHold final : public schedule::PollingHold {
    public:
        RunPollingHold(serial::LinkFlags& flags, const std::atomic<bool>& closing)
            : flags_(flags), closing_(closing) {}
        void holdPolling(bool hold) override;

    private:
        serial::LinkFlags& flags_;
        const std::atomic<bool>& closing_;
    };

    // The page's texts and loop switch into the editor.
    void readPage();
    // The editor onto the page: texts, shown steps, buttons, marks.
    void showEditor();
    void showMarks();
    void setRunLock(bool locked);
    // What START checks before a run; false (and said why) to refuse.
    bool driveReady();
    // START on a drive that reports an alarm: says which.
    void refuseForAlarm();
    void startRun();
    void apply(const schedule::DisplayStep& step);
    void showMessage(const std::string& text);
    i18n::Language language() const { return i18n::languageOf(ctx_.italianLanguage); }

    FormContext& ctx_;
    WindowLayout& layout_;
    Polling& polling_;
    CommandAuthority& authority_;
    ParameterPages& parameters_;
    schedule::ScheduleEditor editor_;
    schedule::ScheduleReader reader_;
    schedule::LastScheduleFile lastFile_;
    // Where the save dialog starts: the folder of the file before the last
    // save (it follows the file one save late).
    std::string saveFolder_;
    schedule::StepProgress progress_;
    // Why the last run ended.
    schedule::RunEnd runEnd_;
    ScheduleInfo info_;
    std::function<void(int32_t)> runTarget_;

    std::atomic<bool> closing_{false};
    schedule::StopRequest stop_;
    schedule::LinkScheduleDrive drive_;
    RunSleeper sleeper_{closing_};
    RunPollingHold hold_;
    // Last: stopped and joined before anything it uses goes away.
    schedule::ScheduleThread thread_;
};

}  // namespace selvane::form
