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
    {Message::scheduleFileNotRegular,
     "%1 is not a regular file but %2: it was not read.",
     "%1 non è un file normale ma %2: non è stato letto."},
    {Message::fileKindFolder,     "a folder",                            "una cartella"},
    {Message::fileKindPipe,       "a named pipe",                        "una pipe con nome"},
    {Message::fileKindDevice,     "a device",                            "un dispositivo"},
    {Message::fileKindSocket,     "a socket",                            "un socket"},
    {Message::fileKindOther,      "a special file",                      "un file speciale"},
    {Message::fileProblem,        "line %1: expected %2",                "riga %1: atteso %2"},
    {Message::fileWindowsLineEnds,
     "%1; the file was saved with Windows line ends (CR LF): save it with LF line ends",
     "%1; il file è stato salvato con fine riga Windows (CR LF): salvarlo con fine riga LF"},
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
     "The target window could not be read from the drive (%1; result %2): the schedule was not "
     "started.",
     "Impossibile leggere dall'azionamento la finestra dei target (%1; risultato %2): la "
     "sequenza non è stata avviata."},
    {Message::scheduleNoAuthority,
     "The fieldbus commands the axis: turn on \"serial enable\" on the main page before starting "
     "the schedule.",
     "Il bus di campo comanda l'asse: attivare \"abilita seriale\" nella pagina principale prima "
     "di avviare la sequenza."},
    {Message::scheduleAlarm,
     "The drive reports an alarm: %1. Clear its cause and reset the alarm before starting the "
     "schedule.",
     "L'azionamento segnala un allarme: %1. Eliminarne la causa e resettare l'allarme prima di "
     "avviare la sequenza."},
    {Message::runPosition,        "Position %1",                         "Posizione %1"},
    {Message::runStarting,        "starting",                            "avvio"},
    {Message::runStep,            "step %1 of %2",                       "passo %1 di %2"},
    {Message::runRound,           "round %1",                            "giro %1"},
    {Message::runMovingTo,        "moving to %1",                        "verso %1"},
    {Message::runWaitingAt,       "at %1, waiting %2 s",                 "in %1, attesa %2 s"},
    {Message::runAt,              "at %1",                               "in %1"},
    {Message::runCompleted,       "The run did all its steps.",          "La sequenza ha eseguito tutti i passi."},
    {Message::runStopped,         "The run was stopped.",                "La sequenza è stata fermata."},
    {Message::scheduleSaved,      "Saved to %1",                         "Salvata in %1"},
    {Message::scheduleLoaded,     "Loaded from %1",                      "Caricata da %1"},
    {Message::alarmHistoryShow,   "ALARM HISTORY   >",                   "STORICO ALLARMI   >"},
    {Message::alarmHistoryHide,   "<   DRIVE INFORMATION",               "<   INFORMAZIONI"},
    {Message::alarmHistoryEmpty,  "No alarm since connecting.",          "Nessun allarme dalla connessione."},
    {Message::alarmStillActive,   "still active",                        "ancora attivo"},
    {Message::alarmHistoryNotSaved,
     "The alarm history could not be saved to %1 (%2).",
     "Impossibile salvare lo storico allarmi in %1 (%2)."},
    {Message::bootLoaderWaits,
     "The drive was asked into its boot loader: it waits there for a firmware image and answers "
     "no Modbus until it has one.",
     "All'azionamento è stato chiesto di entrare nel boot loader: vi attende un'immagine del "
     "firmware e non risponde al Modbus finché non l'ha ricevuta."},
    {Message::alarmsStillActive,
     "The alarm reset left alarms standing; still active: %1. Clear their cause, then reset "
     "again.",
     "Il reset ha lasciato allarmi attivi; ancora attivi: %1. Eliminarne la causa, poi "
     "resettare di nuovo."},
    {Message::presetDone,         "Preset done",                         "Preset eseguito"},
    {Message::entryOutOfRange,
     "%1 was refused: the accepted range is %2 to %3%4.",
     "%1 è stato rifiutato: l'intervallo accettato va da %2 a %3%4."},
    {Message::runTargetNotTaken,
     "Step %1: the target %2 did not reach the drive (%3). No start pulse was sent; the run was "
     "stopped.",
     "Passo %1: il target %2 non è arrivato all'azionamento (%3). Nessun impulso di avvio "
     "inviato; la sequenza è stata fermata."},
    {Message::runStartNotTaken,
     "Step %1: the start pulse did not reach the drive (%2); the run was stopped.",
     "Passo %1: l'impulso di avvio non è arrivato all'azionamento (%2); la sequenza è stata "
     "fermata."},
    {Message::runDriveLost,
     "Step %1: the drive does not answer (%2); the run was stopped.",
     "Passo %1: l'azionamento non risponde (%2); la sequenza è stata fermata."},
    {Message::runDriveAlarm,
     "Step %1: the drive reports an alarm: %2; the run was stopped.",
     "Passo %1: l'azionamento segnala un allarme: %2; la sequenza è stata fermata."},
    {Message::runAlarmNotRead,
     "the alarm word could not be read (%1)",
     "impossibile leggere la parola di allarme (%1)"},
    {Message::runStopNotTaken,
     "The stop did not reach the drive (%1): the axis may still be moving. Press STOP or "
     "EMERGENCY.",
     "L'arresto non è arrivato all'azionamento (%1): l'asse potrebbe essere ancora in moto. "
     "Premere STOP o EMERGENZA."},
    {Message::runStopNotReleased,
     "The end of the stop pulse did not reach the drive (%1): the drive may keep the axis "
     "stopped until the next command.",
     "La fine dell'impulso di arresto non è arrivata all'azionamento (%1): l'azionamento "
     "potrebbe tenere l'asse fermo fino al prossimo comando."},
    {Message::entryNotTakenMarked,
     "Not taken: the drive marks it invalid",
     "Non accettato: l'azionamento lo segna non valido"},
    {Message::entryNotTakenInvalid,
     "Not taken: the drive reports invalid parameters after this write",
     "Non accettato: dopo questa scrittura l'azionamento segnala parametri non validi"},
    {Message::entryNotConfirmed,
     "Not confirmed: the drive's verdict could not be read",
     "Non confermato: impossibile leggere il giudizio dell'azionamento"},
    {Message::entryNotConfirmedInvalid,
     "Not confirmed: the drive reports invalid parameters (before this write: unknown)",
     "Non confermato: l'azionamento segnala parametri non validi (prima di questa scrittura: non noto)"},
    {Message::entryTakenAlreadyInvalid,
     "Taken; the drive was already reporting an invalid parameter",
     "Accettato; l'azionamento segnalava già un parametro non valido"},
    {Message::entryNotWritten,
     "Write not confirmed: %1",
     "Scrittura non confermata: %1"},
    {Message::entryDependentsRefused,
     "Not taken by the drive with this value: %1",
     "Non accettati dall'azionamento con questo valore: %1"},
    {Message::defaultsRestored,
     "The drive's default parameters were loaded and stored.\nIts previous parameters are "
     "saved in\n%1",
     "I parametri predefiniti dell'azionamento sono stati caricati e memorizzati.\nI parametri "
     "precedenti sono salvati in\n%1"},
    {Message::defaultsBackupOutsideRules,
     "A load of that backup would refuse these values on a drive that holds others (they lie "
     "outside the entry rules):\n%1",
     "Il caricamento di quel backup rifiuterebbe questi valori su un azionamento che ne ha altri "
     "(sono fuori dalle regole di immissione):\n%1"},
    {Message::defaultsNotRestored,
     "The defaults were not restored: %1.",
     "I valori predefiniti non sono stati ripristinati: %1."},
    {Message::defaultsMaybeNotRestored,
     "The defaults may not have been restored: a write of the control word was not confirmed "
     "(%1).",
     "I valori predefiniti potrebbero non essere stati ripristinati: una scrittura della parola "
     "di comando non è stata confermata (%1)."},
    {Message::setupFileFilter,
     "Setup backup (*.params)|*.params|All files|*.*",
     "Backup del setup (*.params)|*.params|Tutti i file|*.*"},
    {Message::setupSaved,
     "The drive's setup was saved to\n%1",
     "Il setup dell'azionamento è stato salvato in\n%1"},
    {Message::setupNotSaved,
     "The setup was not saved: %1.",
     "Il setup non è stato salvato: %1."},
    {Message::setupNotRead,
     "the drive's setup could not be read whole (%1)",
     "non è stato possibile leggere tutto il setup dell'azionamento (%1)"},
    {Message::restoreTitle,
     "Restore setup",
     "Ripristina setup"},
    {Message::restoreChoosePrompt,
     "Restore from one of the automatic backups that DEFAULT made (newest first), or from "
     "another file:",
     "Ripristina da uno dei backup automatici fatti da DEFAULT (dal più recente), o da un "
     "altro file:"},
    {Message::restoreChooseOpen,
     "Open",
     "Apri"},
    {Message::restoreChooseOther,
     "Other file…",
     "Altro file…"},
    {Message::restoreCancel,
     "Cancel",
     "Annulla"},
    {Message::restoreFileNotRead,
     "%1 was not restored: %2. Nothing was written.",
     "%1 non è stato ripristinato: %2. Non è stato scritto nulla."},
    {Message::restoreRefused,
     "%1 was not restored; nothing was written:\n%2",
     "%1 non è stato ripristinato; non è stato scritto nulla:\n%2"},
    {Message::restoreNothingToWrite,
     "The drive holds every value of %1 already; nothing was written.",
     "L'azionamento ha già tutti i valori di %1; non è stato scritto nulla."},
    {Message::restoreHeading,
     "Restoring %1 changes these values on the drive:",
     "Il ripristino di %1 cambia questi valori nell'azionamento:"},
    {Message::restoreColumnName,
     "Parameter",
     "Parametro"},
    {Message::restoreColumnDrive,
     "Drive",
     "Azionamento"},
    {Message::restoreColumnFile,
     "File",
     "File"},
    {Message::restoreUnchanged,
     "Values the drive holds already are not written: %1.",
     "I valori che l'azionamento ha già non vengono scritti: %1."},
    {Message::restoreQuestion,
     "Write these values to the drive and store them?",
     "Scrivere questi valori nell'azionamento e memorizzarli?"},
    {Message::restoreConfirm,
     "Restore",
     "Ripristina"},
    {Message::restoreDone,
     "Restore from %1:",
     "Ripristino da %1:"},
    {Message::restoreTakenList,
     "Taken by the drive:\n%1",
     "Accettati dall'azionamento:\n%1"},
    {Message::restoreNotTakenList,
     "Not taken by the drive:\n%1",
     "Non accettati dall'azionamento:\n%1"},
    {Message::restoreNotHeldList,
     "Not as in the backup:\n%1",
     "Diversi dal backup:\n%1"},
    {Message::restoreNotHeld,
     "%1: the drive holds %2, the backup %3",
     "%1: l'azionamento ha %2, il backup %3"},
    {Message::restoreMarkedInvalid,
     "%1: the drive holds %2 but marks it invalid",
     "%1: l'azionamento ha %2 ma lo segna non valido"},
    {Message::restoreStopped,
     "The restore stopped halfway: the drive now holds a mix of the backup and its earlier "
     "setup.",
     "Il ripristino si è fermato a metà: l'azionamento ora ha in parte il backup e in parte il "
     "setup precedente."},
    {Message::restoreInDoubtList,
     "In doubt:\n%1",
     "Incerti:\n%1"},
    {Message::restoreNotSentList,
     "Not sent:\n%1",
     "Non inviati:\n%1"},
    {Message::restoreWriteInDoubt,
     "the write was not confirmed; it may or may not have reached the drive (%1)",
     "la scrittura non è stata confermata; può essere arrivata o no all'azionamento (%1)"},
    {Message::restoreCommitInDoubt,
     "written, but its store pulse was not confirmed (%1)",
     "scritto, ma la memorizzazione non è stata confermata (%1)"},
    {Message::restoreNotReadBack,
     "The setup could not be read back whole (%1).",
     "Non è stato possibile rileggere tutto il setup (%1)."},
    {Message::restoreVerdictUnknown,
     "The drive's verdict (its alarm word and invalid-parameter mask) could not be read.",
     "Non è stato possibile leggere il giudizio dell'azionamento (parola di allarme e maschera "
     "dei parametri non validi)."},
    {Message::restoreDriveChanged,
     "%1 was not restored: the drive's setup changed while the changes were shown. Nothing "
     "was written; try again.",
     "%1 non è stato ripristinato: il setup dell'azionamento è cambiato mentre le modifiche "
     "erano mostrate. Non è stato scritto nulla; riprovare."},
    {Message::stopNotConfirmed,
     "STOP not confirmed by the drive, retrying",
     "STOP non confermato dall'azionamento, nuovo tentativo"},
    {Message::emergencyNotConfirmed,
     "EMERGENCY not confirmed by the drive, retrying",
     "EMERGENZA non confermata dall'azionamento, nuovo tentativo"},
    {Message::jogReleaseNotConfirmed,
     "Jog release not confirmed by the drive, retrying",
     "Rilascio del jog non confermato dall'azionamento, nuovo tentativo"},
    {Message::commandNotConfirmed,
     "%1 not confirmed by the drive",
     "%1 non confermato dall'azionamento"},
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
