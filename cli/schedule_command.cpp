#include "cli/schedule_command.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <ostream>

#include "cli/cli_line_driver.h"
#include "cli/command_words.h"
#include "cli/drive_session.h"
#include "cli/headless_parameters.h"
#include "params/entry.h"
#include "params/parameter_table.h"
#include "params/target_window.h"
#include "schedule/editor.h"
#include "schedule/file_io.h"
#include "schedule/link_drive.h"
#include "schedule/run_end.h"
#include "schedule/run_services.h"
#include "schedule/schedule_thread.h"
#include "serial/open_line.h"

namespace selvane::cli {
namespace {

using schedule::DisplayStep;

// Status bit 5: "Alarm occurred".
constexpr uint16_t kAlarmOccurred = 1U << 5;

// Reads a schedule file onto an editor; says why not.
bool readFile(const std::string& file, schedule::ScheduleEditor& editor, const std::string& command,
              std::ostream& err) {
    schedule::ScheduleReader reader;
    const schedule::FileOutcome out = schedule::loadSchedule(file, editor, reader);
    if (out.ok) return true;
    err << command << ": " << out.message << " Nothing was sent.\n";
    return false;
}

// The drive identified on the open port, with the target window read as the
// parameter pages read it.
struct PreparedDrive {
    PreparedDrive(serial::SerialLink& serial, const CliOptions& o)
        : session(serial, o.node, o.tracer) {}
    DriveSession session;
    params::ParameterCache cache;
    params::TargetWindow window;
};

bool readWindow(PreparedDrive& d, const std::string& command, std::ostream& err) {
    using params::Param;
    DriveSession& s = d.session;
    HeadlessParameters io(s);
    if (const params::TargetWindowRead read =
            params::readTargetWindow(io, d.cache, s.identity.modelIndex);
        !read.result.ok()) {
        err << command << ": reading the target window ("
            << params::parameterInfo(read.failed).cliName << ") failed: " << s.describe(read.result)
            << "; nothing was started\n";
        return false;
    }
    d.window = params::targetWindow(d.cache, s.identity.modelIndex);
    return true;
}

std::string windowText(const params::TargetWindow& w) {
    return std::to_string(w.lower) + ".." + std::to_string(w.upper);
}

// The check of the window's START: every shown step's target inside the
// window. Prints each step outside it on `report`.
bool checkSteps(schedule::ScheduleEditor& editor, const params::TargetWindow& window,
                std::ostream& report) {
    const schedule::CheckOutcome check = editor.CheckSchedule(window);
    for (int step = 0; step < editor.stepCount(); ++step)
        if (editor.mark(step).visible)
            report << "step " << step + 1 << ": target " << editor.targetText(step)
                   << " is outside the target window " << windowText(window) << '\n';
    if (!check.conversionError.empty()) report << check.conversionError << '\n';
    return check.passed;
}

// The display steps of the run, handed from its thread to this one.
class StepQueue {
public:
    void post(const DisplayStep& step) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            steps_.push_back(step);
        }
        posted_.notify_one();
    }
    // The steps posted so far, waiting a little for one.
    std::deque<DisplayStep> take() {
        std::unique_lock<std::mutex> lock(mutex_);
        posted_.wait_for(lock, std::chrono::milliseconds(20), [this] { return !steps_.empty(); });
        return std::exchange(steps_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<DisplayStep> steps_;
};

// One line as each step is commanded, reached and its dwell ends.
class StepPrinter {
public:
    StepPrinter(std::ostream& out, int32_t count) : out_(out), count_(count) {}
    // False once the run is over.
    bool print(const DisplayStep& step) {
        switch (step.kind) {
            case DisplayStep::Kind::ShowRunTarget:
                out_ << "step " << (reached_ + 1) % count_ + 1 << " target " << step.value
                     << std::endl;
                break;
            case DisplayStep::Kind::MarkStep:
                if (step.value >= 0) {
                    reached_ = step.value;
                    out_ << "step " << reached_ + 1 << " reached" << std::endl;
                } else if (step.value == -1) {
                    out_ << "pass ended" << std::endl;
                }
                break;
            case DisplayStep::Kind::ShowStepProgress:
                if (step.value == -1)
                    out_ << "step " << reached_ + 1 << " dwell ended" << std::endl;
                break;
            case DisplayStep::Kind::EndScheduleRun: return false;
        }
        return true;
    }

private:
    std::ostream& out_;
    int32_t count_;
    int32_t reached_ = -1;
};

int check(const CliOptions&, PreparedDrive& d, schedule::ScheduleEditor& editor, std::ostream& out,
          std::ostream& err, const std::atomic<bool>*) {
    if (!checkSteps(editor, d.window, out)) {
        err << "schedule check: steps outside the target window\n";
        return 1;
    }
    out << editor.stepCount() << (editor.stepCount() == 1 ? " step" : " steps")
        << " inside the target window " << windowText(d.window) << '\n';
    return 0;
}

// The run writes the control word: a fieldbus drive has given the serial link
// the authority before it is called, as for the motion buttons.
int runSteps(const CliOptions& o, PreparedDrive& d, schedule::ScheduleEditor& editor,
             std::ostream& out, std::ostream& err, const std::atomic<bool>* interrupted) {
    const std::string command = "schedule run";
    DriveSession& s = d.session;
    if (!checkSteps(editor, d.window, err)) {
        err << command << ": nothing was started\n";
        return 1;
    }
    const int32_t r = s.live.readStatusWord();
    if (r != 0) {
        err << command << ": reading the status word failed: " << s.describe(r)
            << "; nothing was started\n";
        return 1;
    }
    if ((s.live.statusWord() & kAlarmOccurred) != 0) {
        err << command << ": the drive reports an alarm (status " << hexText(s.live.statusWord(), 4)
            << "); nothing was started\n";
        return 1;
    }
    if (o.scheduleLoop) editor.setLoop(true);
    const std::optional<schedule::ScheduleSnapshot> snapshot = schedule::takeSnapshot(editor);
    if (!snapshot) return 1;

    std::atomic<uint16_t> lastControlWord{0};
    schedule::LinkScheduleDrive drive(s.link, lastControlWord,
                                      [&s](uint16_t word) { s.live.storeStatusWord(word); });
    schedule::SystemSleeper sleeper;
    schedule::LinkPollingHold hold(s.link.flags());
    schedule::StopRequest stop;
    stop.arm();
    StepQueue queue;
    schedule::ScheduleThread thread;
    if (!thread.start(*snapshot, {drive, sleeper, hold, stop,
                                  [&queue](const DisplayStep& step) { queue.post(step); }}))
        return 1;  // a new thread object: it always starts

    // This thread prints what the run posts and turns Ctrl-C into STOP.
    StepPrinter printer(out, snapshot->count);
    bool going = true;
    while (going) {
        if (interrupted != nullptr && interrupted->load() && !stop.requested()) stop.press();
        for (const DisplayStep& step : queue.take()) going = going && printer.print(step);
    }
    thread.join();
    // The run says why it ended: a step that failed, a lost drive, an alarm,
    // a stop that did not reach the drive.
    const schedule::RunEnd& end = thread.outcome();
    const bool completed = end.reason == schedule::RunEnd::Reason::Completed;
    out << (completed ? "run ended" : "run stopped") << std::endl;
    if (end.failed()) {
        err << command << ": " << schedule::describeRunEnd(end, i18n::Language::English) << '\n';
        return 1;
    }
    if (completed) return 0;
    err << command << ": interrupted; the axis was stopped\n";
    return exitInterrupted;
}

int save(const CliOptions& o, std::ostream& err) {
    schedule::ScheduleValues values;
    values.loop = o.scheduleLoop;
    values.count = static_cast<int32_t>(o.scheduleSteps.size());
    for (std::size_t k = 0; k < o.scheduleSteps.size(); ++k) {
        values.target.at(k) = o.scheduleSteps[k].first;
        values.wait.at(k) = o.scheduleSteps[k].second;
    }
    schedule::ScheduleEditor editor;
    editor.load(values);
    const schedule::FileOutcome result = schedule::saveSchedule(o.scheduleFile, editor);
    if (result.ok) return 0;
    err << "schedule save: " << result.message << '\n';
    return 1;
}

}  // namespace

bool readScheduleWords(const CommandDef& self, const std::vector<std::string>& words, CliOptions& o,
                       std::string& error) {
    const std::string command(self.name);
    if (o.form == nullptr) {
        error = command + " needs " + subcommandList(self);
        return false;
    }
    o.scheduleAction = words[0];
    const std::string form = command + " " + o.scheduleAction;
    if (words.size() < 2 || words[1].rfind("--", 0) == 0) {
        error = form + " needs a FILE";
        return false;
    }
    o.scheduleFile = words[1];
    // After the FILE, the options of this form.
    std::vector<const OptionDef*> given;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& w = words[i];
        const OptionDef* option = findOption(o.form->options, w.substr(0, w.find('=')));
        std::string value;
        if (option == nullptr || !valueAfterFile(*option, words, i, value)) {
            error = option != nullptr && !option->isFlag()
                        ? w + " needs " + std::string(option->value)
                        : "unexpected argument " + w + " for " + form;
            return false;
        }
        if (!option->take(value, o, error)) return false;
        given.push_back(option);
    }
    for (const OptionDef* option : o.form->options) {
        if (!option->required || std::find(given.begin(), given.end(), option) != given.end())
            continue;
        error = form + " needs at least one " + std::string(option->name) + " " +
                std::string(option->value);
        return false;
    }
    return true;
}

namespace {

// Check and run: the whole file is read and found well formed before the
// port is opened, then the drive is identified on it.
using OnSchedule = int (*)(const CliOptions& o, PreparedDrive& d, schedule::ScheduleEditor& editor,
                           std::ostream& out, std::ostream& err,
                           const std::atomic<bool>* interrupted);

int onScheduleFile(OnSchedule body, const CliOptions& o, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupted) {
    const std::string command = "schedule " + o.scheduleAction;
    schedule::ScheduleEditor editor;
    if (!readFile(o.scheduleFile, editor, command, err)) return 1;

    CliLineDriver driver(o);
    serial::SerialLink link(driver);
    if (!openCommandLine(link, o, err)) return 1;
    PreparedDrive d(link, o);
    if (!startOnDrive(d.session, *o.form, err) || !readWindow(d, command, err)) return 1;
    return body(o, d, editor, out, err, interrupted);
}

}  // namespace

int scheduleCheckCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                         const std::atomic<bool>* interrupted) {
    return onScheduleFile(check, o, out, err, interrupted);
}

int scheduleRunCommand(const CliOptions& o, std::ostream& out, std::ostream& err,
                       const std::atomic<bool>* interrupted) {
    return onScheduleFile(runSteps, o, out, err, interrupted);
}

int scheduleSaveCommand(const CliOptions& o, std::ostream&, std::ostream& err,
                        const std::atomic<bool>*) {
    return save(o, err);
}

}  // namespace selvane::cli
