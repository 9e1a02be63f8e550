#pragma once
// What the parts of the window logic share: the window (through the guarded
// view), the drive link, the rule of one user operation at a time, and the
// program-wide state that more than one part reads. Each part keeps the rest
// of its state to itself. MainForm owns one context and passes it to every
// part it builds; nothing reaches it as a global.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/clock.h"
#include "drive/drive_link.h"
#include "drive/identity.h"
#include "drive/live_readings.h"
#include "drive/motion_commands.h"
#include "firmware/boot_code.h"
#include "form/alarm_history.h"
#include "form/guarded_view.h"
#include "form/hooks.h"
#include "form/pages.h"
#include "form/reentry.h"
#include "params/parameter_cache.h"
#include "ui/view.h"

namespace selvane::form {

class LineMemory;

struct FormSettings {
    // The maker's web site, opened by the logo.
    std::string webSiteAddress = "https://www.selvane.example";
    // A port listed first in the port choice and selected at start (the
    // simulated drive's), empty for none.
    std::string pinnedPort;
    // The code the firmware page's Boot mode sends (the drive maker's).
    firmware::BootCode bootCode{};
    // How the firmware page waits through the pauses after an upload (the
    // full bar, the result before the connection page); empty: on the clock,
    // with the window kept drawn. Tests note the pauses instead of waiting.
    std::function<void(uint32_t ms)> firmwarePause{};
    // Where DEFAULT saves its automatic backup; empty: the user's data folder
    // ($XDG_DATA_HOME/selvane-setup/backups, else
    // ~/.local/share/selvane-setup/backups).
    std::string backupFolder{};
    // Where the line that last reached a drive is kept between runs; none:
    // nothing is remembered.
    std::shared_ptr<LineMemory> lineMemory{};
    // A moment (milliseconds since the epoch) as the status line shows its
    // time of day ("14:03:27"); empty: in the machine's local time.
    std::function<std::string(int64_t)> timeOfDay{};
    // The time and time zone the alarm history notes; empty: the machine's.
    std::function<WallTime()> wallClock{};
    // The clock that ages the port listing (kept for a second); empty: the
    // machine's steady clock.
    std::function<std::chrono::steady_clock::time_point()> portListClock{};
};

// Lost-drive bookkeeping of the identification and the polling rotation.
struct PollState {
    bool commLost = false;
    int pollSlot = 0;
    int32_t reconnectFailures = 0;
};

struct FormContext {
    FormContext(ui::View& window, drive::DriveLink& driveLink, FormSettings formSettings)
        : view(window, driveLink.flags()),
          link(driveLink),
          settings(std::move(formSettings)),
          commands(driveLink, [](uint32_t ms) { sleepMs(ms); }),
          live(driveLink) {}

    bool closed() const { return view.closed(); }
    // Starts a user operation (see `operation`): empty, and the handler does
    // nothing, when another one runs or the window is closed.
    ReentryGuard startOperation() { return closed() ? ReentryGuard{} : operation.enter(); }

    GuardedView view;
    drive::DriveLink& link;
    const FormSettings settings;
    // One operation of the user at a time: every handler that lets the
    // interface process its events inside itself (the connection search, a
    // page change, a command) holds it while it runs; a handler that finds it
    // held does nothing.
    ReentryFlag operation;
    // Run by FormDestroy before the port is closed (a running schedule is
    // ended there).
    Hooks closing;

    drive::DeviceIdentity identity;
    // The wanted state of the control word's command bits and their masks for
    // the identified layout (motion buttons, option selectors, parameter
    // commits, defaults), and the live values the polling reads.
    drive::MotionCommands commands;
    drive::LiveReadings live;
    // The parameter values last read from the drive: the entry rules, the
    // target window and the schedule check compute with them.
    params::ParameterCache parameters;
    // The control word as last read by a read-modify-write of the option
    // selectors or of a running schedule (whose thread writes it too).
    std::atomic<uint16_t> lastControlWord{0};
    int32_t italianLanguage = 0;
    PageState pages;
    PollState poll;
    // From START until the run's last display step has restored the page.
    bool scheduleRunning = false;
    int32_t scheduleStepCount = 1;
};

}  // namespace selvane::form
