#pragma once
// The messages the window shows in a dialog (and the command-line tool
// prints), in English and Italian. A message is a template whose %1, %2 and
// %3 are replaced by its arguments: file paths, line numbers, the system's
// reason, other messages of this table.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "i18n/texts.h"

namespace selvane::i18n {

enum class Message {
    // Schedule files.
    scheduleNotSaved,  // %1 path, %2 what failed (a save step), %3 the system's reason
    saveNoFileName,    // save steps
    saveCannotCreate,
    saveWriteFailed,
    saveSyncFailed,
    saveCannotReplace,
    scheduleFileNotOpened,   // %1 path, %2 the system's reason
    scheduleFileNotRead,     // %1 path, %2 the system's reason
    scheduleFileMalformed,   // %1 path, %2 the problem (fileProblem)
    scheduleFileNotRegular,  // %1 path, %2 what it is (one of the file kinds)
    fileKindFolder,
    fileKindPipe,
    fileKindDevice,
    fileKindSocket,
    fileKindOther,
    fileProblem,          // %1 line number, %2 what was expected (one of the next)
    fileWindowsLineEnds,  // %1 the fileProblem
    expectedPrefix,       // %1 the prefix the line should begin with
    expectedYesOrNo,
    expectedStepCount,  // %1 the largest count
    expectedLineEnd,
    expectedShortValue,  // %1 the longest value
    expectedEnd,
    // Starting a schedule.
    scheduleNoPort,
    scheduleNoDrive,
    scheduleWindowNotRead,  // %1 the result in words, %2 its code
    scheduleNoAuthority,
    scheduleAlarm,  // %1 the alarms
    // The schedule page's information line.
    runPosition,  // %1 the position
    runStarting,
    runStep,       // %1 the step, %2 the steps
    runRound,      // %1 the round of a loop
    runMovingTo,   // %1 the target
    runWaitingAt,  // %1 the target, %2 the seconds
    runAt,         // %1 the target
    runCompleted,
    runStopped,
    scheduleSaved,   // %1 the path
    scheduleLoaded,  // %1 the path
    // The alarm history of the details page.
    alarmHistoryShow,  // the button that shows it
    alarmHistoryHide,  // the same button while it is shown
    alarmHistoryEmpty,
    alarmStillActive,
    alarmHistoryNotSaved,  // %1 path, %2 the system's reason
    // The firmware page.
    bootLoaderWaits,
    // What a command did.
    alarmsStillActive,  // %1 the alarms
    presetDone,
    entryOutOfRange,  // %1 the value, %2 lowest, %3 highest, %4 " unit" or nothing
    // Why a run ended before its end.
    runTargetNotTaken,   // %1 step, %2 target, %3 why
    runStartNotTaken,    // %1 step, %2 why
    runDriveLost,        // %1 step, %2 why
    runDriveAlarm,       // %1 step, %2 the alarms
    runAlarmNotRead,     // %1 why (in place of the alarms)
    runStopNotTaken,     // %1 why
    runStopNotReleased,  // %1 why
    // Whether the drive took a confirmed value (under its field).
    entryNotTakenMarked,
    entryNotTakenInvalid,
    entryNotConfirmed,
    entryNotConfirmedInvalid,
    entryTakenAlreadyInvalid,
    entryNotWritten,         // %1 why
    entryDependentsRefused,  // %1 the captions of the values refused
    // DEFAULT.
    defaultsRestored,            // %1 the automatic backup's path
    defaultsBackupOutsideRules,  // %1 the values, one a line
    defaultsNotRestored,         // %1 why
    defaultsMaybeNotRestored,    // %1 why
    // Save setup… and Restore setup… on the parameter pages.
    setupFileFilter,
    setupSaved,     // %1 the path
    setupNotSaved,  // %1 why
    setupNotRead,   // %1 the first value that could not be read
    restoreTitle,
    restoreChoosePrompt,  // the automatic backups, newest first
    restoreChooseOpen,
    restoreChooseOther,
    restoreCancel,
    restoreFileNotRead,     // %1 path, %2 why
    restoreRefused,         // %1 path, %2 the reasons, one a line
    restoreNothingToWrite,  // %1 path
    restoreHeading,         // %1 path
    restoreColumnName,
    restoreColumnDrive,
    restoreColumnFile,
    restoreUnchanged,  // %1 how many values are not written
    restoreQuestion,
    restoreConfirm,
    restoreDone,           // %1 path
    restoreTakenList,      // %1 the values, one a line
    restoreNotTakenList,   // %1 the values with why, one a line
    restoreNotHeldList,    // %1 the values, one a line
    restoreNotHeld,        // %1 name, %2 the drive's value, %3 the backup's
    restoreMarkedInvalid,  // %1 name, %2 the value
    restoreStopped,        // the drive holds a mix
    restoreInDoubtList,    // %1 the values with why, one a line
    restoreNotSentList,    // %1 the values, one a line
    restoreWriteInDoubt,   // %1 why
    restoreCommitInDoubt,  // %1 why
    restoreNotReadBack,    // %1 why
    restoreVerdictUnknown,
    restoreDriveChanged,  // %1 path
    // Motion commands the drive did not confirm; the stopping ones are sent
    // again until it does.
    stopNotConfirmed,
    emergencyNotConfirmed,
    jogReleaseNotConfirmed,
    commandNotConfirmed,  // %1 the command ("START", "JOG +", ...)
};

struct MessageText {
    Message message;
    const char* english;
    const char* italian;
};

std::span<const MessageText> messageTable();

// The template of a message in a language.
const char* messageTemplate(Message message, Language language);

// The template with %1, %2, %3 replaced by the arguments in order; a
// placeholder without its argument stays as it is.
std::string format(std::string_view pattern, std::initializer_list<std::string> args);
std::string message(Language language, Message message,
                    std::initializer_list<std::string> args = {});

}  // namespace selvane::i18n
