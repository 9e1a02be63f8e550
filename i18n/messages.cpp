#include "i18n/messages.h"

#include <stdexcept>
#include <vector>

namespace selvane::i18n {
namespace {

// clang-format off
constexpr MessageText kMessages[] = {
    {Message::scheduleNotSaved,
     "The schedule could not be saved to %1: %2 (%3).",
     "Impossibile salvare la sequenza in %1: %2 (%3)."},
    {Message::saveNoFileName,     "no file name",                        "nessun nome di file"},
    {Message::saveCannotCreate,   "cannot create a file in its folder",  "impossibile creare un file nella sua cartella"},
    {Message::saveWriteFailed,    "writing failed",                      "scrittura non riuscita"},
    {Message::saveSyncFailed,     "writing to the disk failed",          "scrittura sul disco non riuscita"},
    {Message::saveCannotReplace,  "cannot replace the file",             "impossibile sostituire il file"},
    {Message::scheduleFileNotOpened,
     "The file %1 could not be opened (%2).",
     "Impossibile aprire il file %1 (%2)."},
    {Message::scheduleFileNotRead,
     "The file %1 could not be read (%2).",
     "Impossibile leggere il file %1 (%2)."},
    {Message::scheduleFileMalformed,
     "The file %1 is not a schedule file (%2).",
     "Il file %1 non è un file di sequenza (%2)."},
    {Message::fileProblem,        "line %1: expected %2",                "riga %1: atteso %2"},
    {Message::expectedPrefix,     "\"%1\"",                              "\"%1\""},
    {Message::expectedYesOrNo,    "YES or NO",                           "YES o NO"},
    {Message::expectedStepCount,  "a step count from 1 to %1",           "un numero di passi da 1 a %1"},
    {Message::expectedLineEnd,    "a line ending in a line feed",        "una riga che termina con un a capo"},
    {Message::expectedShortValue, "a value of at most %1 characters",    "un valore di al massimo %1 caratteri"},
    {Message::expectedEnd,        "\"END\"",                             "\"END\""},
    {Message::scheduleNoPort,
     "No port is open: connect to the drive before starting the schedule.",
     "Nessuna porta aperta: collegarsi all'azionamento prima di avviare la sequenza."},
    {Message::scheduleNoDrive,
     "No drive is identified: connect to the drive before starting the schedule.",
     "Nessun azionamento identificato: collegarsi all'azionamento prima di avviare la sequenza."},
    {Message::scheduleWindowNotRead,
     "The target window could not be read from the drive (result %1): the schedule was not "
     "started.",
     "Impossibile leggere dall'azionamento la finestra dei target (risultato %1): la sequenza "
     "non è stata avviata."},
};
// clang-format on

}  // namespace

std::span<const MessageText> messageTable() { return kMessages; }

const char* messageTemplate(Message message, Language language) {
    for (const MessageText& m : kMessages)
        if (m.message == message) return inLanguage(language, m.english, m.italian);
    throw std::logic_error("a message without its texts");
}

std::string format(std::string_view pattern, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string message(Language language, Message m, std::initializer_list<std::string> args) {
    return format(messageTemplate(m, language), args);
}

}  // namespace selvane::i18n
