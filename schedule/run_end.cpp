/*
 * Puts the end of a run into words, using only what the RunEnd recorded and without asking the
 * drive again. The text has two independent parts, the reason the run ended and a stop pulse that
 * failed, and either may be missing.
 */
#include "schedule/run_end.h"

#include <cstdio>

#include "i18n/bit_names.h"
#include "i18n/messages.h"
#include "modbus/result_text.h"

namespace selvane::schedule {
namespace {

using i18n::Message;

std::string alarmNames(const RunEnd& end, i18n::Language language) {
    // Checked first, because alarmWord holds the drive's answer only when alarmRead is 0.
    if (end.alarmRead != 0)
        return i18n::message(language, Message::runAlarmNotRead,
                             {modbus::describeResult(end.alarmRead)});
    const std::string names = i18n::alarmBitNames(end.alarmWord, language);
    if (!names.empty()) return names;
    // "Alarm occurred" with no alarm bit set: the word says so.
    char word[16];
    // Four digits at least, so 0 prints as 0x0000; a 16-bit word never needs more, and the buffer
    // has room to spare.
    std::snprintf(word, sizeof word, "0x%04X", static_cast<unsigned>(end.alarmWord));
    return word;
}

}  // namespace

std::string describeRunEnd(const RunEnd& end, i18n::Language language) {
    // Steps are stored from 0 and told from 1: step 0 reads as "1".
    const std::string step = std::to_string(end.step + 1);
    const std::string why = modbus::describeResult(end.result);
    std::string text;
    switch (end.reason) {
        case RunEnd::Reason::Completed:
        case RunEnd::Reason::Stopped: break;
        case RunEnd::Reason::TargetNotTaken:
            text = i18n::message(language, Message::runTargetNotTaken,
                                 {step, std::to_string(end.target), why});
            break;
        case RunEnd::Reason::StartNotTaken:
            text = i18n::message(language, Message::runStartNotTaken, {step, why});
            break;
        case RunEnd::Reason::DriveLost:
            text = i18n::message(language, Message::runDriveLost, {step, why});
            break;
        case RunEnd::Reason::Alarm:
            text =
                i18n::message(language, Message::runDriveAlarm, {step, alarmNames(end, language)});
            break;
    }
    // Outside the switch because a failed stop can go with any reason. A stopped run then gives
    // this sentence alone, a lost drive gives both with a space between.
    if (end.stopFailed()) {
        const Message stop = end.stop == RunEnd::Stop::NotTaken ? Message::runStopNotTaken
                                                                : Message::runStopNotReleased;
        if (!text.empty()) text += ' ';
        text += i18n::message(language, stop, {modbus::describeResult(end.stopResult)});
    }
    return text;
}

}  // namespace selvane::schedule
