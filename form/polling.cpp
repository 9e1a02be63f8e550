#include "form/polling.h"

#include <string>

#include "drive/poll_cycle.h"
#include "drive/results.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using ui::TimerId;

constexpr const char* failedReadText = " - - - ";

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
    return p == page::main || p == page::details;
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

void Polling::pollStep() {
    PollState& poll = ctx_.poll;
    const drive::PollStep step = drive::nextPollStep(poll.pollSlot, poll.commLost);
    switch (step.extra) {
        case drive::ExtraRead::Current: readCurrent(); break;
        case drive::ExtraRead::Speed: readSpeed(); break;
        case drive::ExtraRead::Temperatures: readTemperatures(); break;
        case drive::ExtraRead::Reconnect:
            // A line that went away is opened again before the drive is
            // looked for on it.
            connection_.recoverLostPort();
            identification_.reconnectDrive();
            break;
        case drive::ExtraRead::None: break;
    }
    if (!step.readPositionStatusAlarm || !between()) return;
    readPosition();
    if (!between()) return;
    readStatusWord();
    if (!between()) return;
    readAlarmWord();
}

bool Polling::between() {
    if (ctx_.closed()) return false;
    ctx_.view.processEvents();
    return !ctx_.closed() && pollingPage();
}

void Polling::Timer2Timer() {
    const ReentryGuard tick = positionTick_.enter();
    if (!tick || ctx_.closed() || ctx_.operation.held()) return;
    readPosition();
    if (ctx_.closed()) return;
    tickEnded_.run();
    ctx_.view.processEvents();
}

int32_t Polling::readPosition() {
    const int32_t result = ctx_.live.readPosition();
    if (result == 0) {
        ctx_.view.setText(C::Edit_position, std::to_string(ctx_.live.actualPosition()));
        return result;
    }
    if (nothingAsked(result)) return result;
    // The drive does not answer: grey once, then only look for it again.
    if (!ctx_.poll.commLost) {
        ctx_.poll.commLost = true;
        status_.showCommLost();
    }
    return result;
}

int32_t Polling::readStatusWord() {
    const int32_t result = ctx_.live.readStatusWord();
    // A start bit left set after the move ended is cleared (read or not, by
    // the bits last known).
    const drive::WordBits bits = ctx_.live.statusBits();
    ctx_.commands.endOfCommand(bits[7] != 0, bits[8] != 0);
    return result;
}

int32_t Polling::readAlarmWord() {
    const int32_t result = ctx_.live.readAlarmWord();
    if (!ctx_.poll.commLost) status_.showStatus();
    return result;
}

int32_t Polling::readSpeed() {
    int16_t speed = 0;
    const int32_t result = ctx_.live.readSpeed(speed);
    if (nothingAsked(result)) return result;
    ctx_.view.setText(C::Edit_speed, result == 0 ? std::to_string(speed) : failedReadText);
    return result;
}

int32_t Polling::readCurrent() {
    int16_t current = 0;
    const int32_t result = ctx_.live.readCurrent(current);
    if (nothingAsked(result)) return result;
    ctx_.view.setText(C::Edit_current, result == 0 ? std::to_string(current) : failedReadText);
    return result;
}

int32_t Polling::readTemperatures() {
    const int32_t profile = ctx_.identity.deviceProfile;
    drive::Temperatures t;
    const int32_t result = ctx_.live.readTemperatures(t, profile);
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
