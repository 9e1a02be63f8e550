#include "form/polling.h"

#include <string>

#include "drive/poll_cycle.h"
#include "drive/results.h"
#include "form/live_fields.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using ui::TimerId;

constexpr const char* failedReadText = unknownValueText;

// A read that asked nothing of the drive: the port is closed, or the link
// could not be taken. The fields keep their texts.
bool nothingAsked(int32_t result) {
    return result == drive::portNotOpen || result == drive::linkUnavailable;
}

// Clears pollTickActive however the tick's work ends.
struct TickActive {
    explicit TickActive(serial::LinkFlags& f) : flags(f) { flags.pollTickActive.store(1); }
    ~TickActive() { flags.pollTickActive.store(0); }
    TickActive(const TickActive&) = delete;
    TickActive& operator=(const TickActive&) = delete;
    serial::LinkFlags& flags;
};

}  // namespace

void Polling::bind(Bindings& bindings) {
    bindings.onTimer(TimerId::Timer1, [this] { Timer1Timer(); });
    bindings.onTimer(TimerId::Timer2, [this] { Timer2Timer(); });
}

bool Polling::pollingPage() const {
    const int p = ctx_.pages.currentPage;
    return p == page::main || p == page::details || p == page::schedule;
}

bool Polling::mayPoll() const {
    const serial::LinkFlags& flags = ctx_.link.flags();
    return !ctx_.closed() && !ctx_.operation.held() && pollingPage() &&
           flags.pollingHeld.load() == 0 && flags.linkBusy.load() == 0 &&
           (ctx_.link.portOpen() || connection_.lineLost());
}

void Polling::Timer1Timer() {
    // A tick delivered while one works (inside its own event processing)
    // does nothing.
    const ReentryGuard tick = tick_.enter();
    if (!tick || ctx_.closed()) return;
    ui::View& view = ctx_.view;
    view.setTimerEnabled(TimerId::Timer1, false);
    view.processEvents();
    if (mayPoll()) {
        const TickActive active(ctx_.link.flags());
        pollStep();
    }
    if (ctx_.closed()) return;
    tickEnded_.run();
    view.processEvents();
    // Switched on again only where the polling belongs: a page change made
    // while the tick worked keeps the timer as that page wants it.
    if (!ctx_.closed() && pollingPage()) view.setTimerEnabled(TimerId::Timer1, true);
}

void Polling::deliverPending() {
    // A stop, emergency or jog release the drive has not confirmed goes
    // first; one that fails again stays pending (the alert says so) and the
    // next tick sends it again.
    if (ctx_.commands.pending() != 0) (void)ctx_.commands.deliverPending();
}

void Polling::pollStep() {
    PollState& poll = ctx_.poll;
    // While the drive is lost only its return is looked for; the reconnect
    // that finds it delivers what is pending at once.
    if (!poll.commLost) deliverPending();
    const drive::PollStep step = drive::nextPollStep(poll.pollSlot, poll.commLost);
    // Every read of a tick shows its own failure: " - - - " in its field, a
    // lost drive for the position, the bits last read for the words; a
    // failed reconnect counts itself.
    switch (step.extra) {
        case drive::ExtraRead::Current: (void)readCurrent(); break;
        case drive::ExtraRead::Speed: (void)readSpeed(); break;
        case drive::ExtraRead::Temperatures: (void)readTemperatures(); break;
        case drive::ExtraRead::Reconnect:
            // A line that went away is opened again before the drive is
            // looked for on it.
            connection_.recoverLostPort();
            (void)identification_.reconnectDrive();
            break;
        case drive::ExtraRead::None: break;
    }
    if (!step.readPositionStatusAlarm || !between()) return;
    (void)readPosition();
    if (!between()) return;
    (void)readStatusWord();
    if (!between()) return;
    (void)readAlarmWord();
}

void Polling::sampled(plot::Channel c, int32_t result, int32_t value) const {
    if (sink_ && !nothingAsked(result)) sink_(c, result, value);
}

bool Polling::between() {
    if (ctx_.closed()) return false;
    ctx_.view.processEvents();
    return !ctx_.closed() && pollingPage();
}

void Polling::Timer2Timer() {
    const ReentryGuard tick = positionTick_.enter();
    if (!tick || ctx_.closed() || ctx_.operation.held()) return;
    if (!ctx_.poll.commLost && ctx_.link.portOpen()) deliverPending();
    // A failed read keeps the field's text and marks a lost drive.
    (void)readPosition();
    if (ctx_.closed()) return;
    tickEnded_.run();
    ctx_.view.processEvents();
}

Result Polling::readPosition() {
    const int32_t result = ctx_.live.readPosition();
    sampled(plot::Channel::Position, result, ctx_.live.actualPosition());
    if (result == 0) {
        ctx_.view.setText(C::Edit_position, std::to_string(ctx_.live.actualPosition()));
        return result;
    }
    if (nothingAsked(result)) return result;
    // The drive does not answer: grey once, then only look for it again. The
    // values it gave before are not current any more.
    if (!ctx_.poll.commLost) {
        ctx_.poll.commLost = true;
        // A jog still held is released once the drive answers again.
        ctx_.commands.driveLost();
        status_.showCommLost();
        showLiveValuesUnknown(ctx_.view);
    }
    return result;
}

Result Polling::readStatusWord() {
    const int32_t result = ctx_.live.readStatusWord();
    sampled(plot::Channel::StatusWord, result, ctx_.live.statusWord());
    // A start bit left set after the move ended is cleared (read or not, by
    // the bits last known).
    const drive::WordBits bits = ctx_.live.statusBits();
    // A write of it that failed is made again at the next status read that
    // still shows the move ended.
    (void)ctx_.commands.endOfCommand(bits[7] != 0, bits[8] != 0);
    return result;
}

Result Polling::readAlarmWord() {
    const int32_t result = ctx_.live.readAlarmWord();
    sampled(plot::Channel::AlarmWord, result, ctx_.live.alarmWord());
    if (!ctx_.poll.commLost) status_.showStatus();
    if (result == 0) alarmWordRead_.run();
    return result;
}

Result Polling::readSpeed() {
    int16_t speed = 0;
    const int32_t result = ctx_.live.readSpeed(speed);
    sampled(plot::Channel::Speed, result, speed);
    if (nothingAsked(result)) return result;
    ctx_.view.setText(C::Edit_speed, result == 0 ? std::to_string(speed) : failedReadText);
    return result;
}

Result Polling::readCurrent() {
    int16_t current = 0;
    const int32_t result = ctx_.live.readCurrent(current);
    sampled(plot::Channel::Current, result, current);
    if (nothingAsked(result)) return result;
    ctx_.view.setText(C::Edit_current, result == 0 ? std::to_string(current) : failedReadText);
    return result;
}

Result Polling::readTemperatures() {
    const int32_t profile = ctx_.identity.deviceProfile;
    drive::Temperatures t;
    const int32_t result = ctx_.live.readTemperatures(t, profile);
    // One register holds both (the older layout only the motor's): a failed
    // read is one poll missed.
    sampled(plot::Channel::MotorTemperature, result, t.motor);
    if (result == 0 && profile == 1)
        sampled(plot::Channel::ElectronicsTemperature, result, t.electronics);
    if (nothingAsked(result)) return result;
    ui::View& view = ctx_.view;
    if (result != 0) {
        view.setText(C::Edit_TempMot, failedReadText);
        view.setText(C::Edit_TempElt, failedReadText);
    } else if (profile == 1) {
        view.setText(C::Edit_TempMot, std::to_string(t.motor));
        view.setText(C::Edit_TempElt, std::to_string(t.electronics));
    } else {
        view.setText(C::Edit_TempMot, std::to_string(t.motor));
    }
    return result;
}

}  // namespace selvane::form
