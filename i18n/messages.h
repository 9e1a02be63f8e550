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
    scheduleFileNotOpened,  // %1 path, %2 the system's reason
    scheduleFileNotRead,    // %1 path, %2 the system's reason
    scheduleFileMalformed,  // %1 path, %2 the problem (fileProblem)
    fileProblem,            // %1 line number, %2 what was expected (one of the next)
    expectedPrefix,         // %1 the prefix the line should begin with
    expectedYesOrNo,
    expectedStepCount,  // %1 the largest count
    expectedLineEnd,
    expectedShortValue,  // %1 the longest value
    expectedEnd,
    // Starting a schedule.
    scheduleNoPort,
    scheduleNoDrive,
    scheduleWindowNotRead,  // %1 the result code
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
