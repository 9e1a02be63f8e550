#include "serial/open_failure.h"

#include <system_error>

namespace selvane::serial {
namespace {

using i18n::Language;

std::string holderList(const std::vector<PortHolder>& holders) {
    std::string text;
    for (const PortHolder& h : holders) {
        if (!text.empty()) text += ", ";
        text += h.name + " (pid " + std::to_string(h.pid) + ")";
    }
    return text;
}

std::string systemText(int error) {
    return error == 0 ? std::string() : std::error_code(error, std::generic_category()).message();
}

// Each text below in both languages, side by side.
std::string pick(Language language, std::string english, std::string italian) {
    return language == Language::Italian ? std::move(italian) : std::move(english);
}

// Who may open the device and how this user becomes one of them.
std::string accessAdviceText(const std::string& path, const PortAccess& a, Language l) {
    const std::string owner = "'" + a.ownerName + "'";
    const std::string group = "'" + a.groupName + "'";
    const std::string usual = std::string("'") + usualSerialGroup + "'";
    const std::string mode = modeText(a.mode);
    switch (adviseAccess(a)) {
        case AccessAdvice::Unknown:
            return pick(l,
                        "Who may open it could not be read (a folder on its path may be closed to "
                        "this user): ask the administrator",
                        "Non si può sapere chi può aprirla (una cartella del percorso potrebbe "
                        "essere chiusa a questo utente): chiedere all'amministratore");
        case AccessAdvice::OwnerLacksRights:
            return pick(l,
                        "Its owner is this user, but the owner may not read and write it (mode " +
                            mode + "): give that back with 'chmod u+rw " + path + "'",
                        "Il proprietario è questo utente, ma non può leggerla e scriverla "
                        "(permessi " +
                            mode + "): ridarglielo con 'chmod u+rw " + path + "'");
        case AccessAdvice::LogInAgain:
            return pick(l,
                        "Its group " + group + " may read and write it and this user's account " +
                            "is in " + group +
                            ", but this session began before it joined: log out and in again",
                        "Il suo gruppo " + group + " può leggerla e scriverla e l'account di " +
                            "questo utente è nel gruppo " + group +
                            ", ma questa sessione è iniziata prima: chiudere la sessione e "
                            "rientrare");
        case AccessAdvice::JoinGroup:
            return pick(l,
                        "Its group " + group + " may read and write it: join that group with " +
                            "'sudo usermod -aG " + a.groupName + " $USER', then log out and in " +
                            "again",
                        "Il suo gruppo " + group + " può leggerla e scriverla: aggiungersi al " +
                            "gruppo con 'sudo usermod -aG " + a.groupName + " $USER', poi " +
                            "chiudere la sessione e rientrare");
        case AccessAdvice::UdevRule: {
            const bool ownerOnly = (a.mode & 0600) == 0600;
            const std::string rule =
                std::string("GROUP=\"") + usualSerialGroup + "\", MODE=\"0660\"";
            return pick(
                l,
                (ownerOnly ? "Only its owner " + owner + " may read and write it ("
                           : std::string("Nobody but root may read and write it (")) +
                    "owner " + owner + ", group " + group + ", mode " + mode +
                    "). The usual way is a udev rule that gives the port to the " + usual +
                    " group (" + rule +
                    "; see 'man selvane-cli'), set up by the administrator; then join " + usual,
                (ownerOnly ? "Solo il proprietario " + owner + " può leggerla e scriverla ("
                           : std::string("Nessuno tranne root può leggerla e scriverla (")) +
                    "proprietario " + owner + ", gruppo " + group + ", permessi " + mode +
                    "). La via consueta è una regola udev che assegni la porta al " + "gruppo " +
                    usual + " (" + rule +
                    "; vedere 'man selvane-cli'), impostata dall'amministratore; poi " +
                    "aggiungersi al gruppo " + usual);
        }
        case AccessAdvice::OtherRefusal:
            return pick(l,
                        "Its permissions (owner " + owner + ", group " + group + ", mode " + mode +
                            ") let this user open it: something else refuses, such as an access "
                            "control list or a security module",
                        "I suoi permessi (proprietario " + owner + ", gruppo " + group +
                            ", permessi " + mode +
                            ") consentono a questo utente di aprirla: la rifiuta qualcos'altro, "
                            "come una lista di controllo degli accessi o un modulo di sicurezza");
    }
    return {};
}

}  // namespace

std::string describeOpenFailure(const std::string& devicePath, const OpenFailure& f,
                                i18n::Language l) {
    const std::string& path = devicePath;
    switch (f.reason) {
        case OpenReason::None: return {};
        case OpenReason::AlreadyOpen:
            return pick(l, path + " is already open in this program",
                        path + " è già aperta in questo programma");
        case OpenReason::PermissionDenied:
            return pick(l, "permission denied: this user may not open " + path + ". ",
                        "permesso negato: questo utente non può aprire " + path + ". ") +
                   accessAdviceText(path, f.access, l);
        case OpenReason::NoSuchDevice: {
            std::string text =
                pick(l, "no such device: " + path, "il dispositivo " + path + " non esiste");
            if (f.existingPorts.empty())
                return text + pick(l, "; no serial port was found on this machine",
                                   "; su questa macchina non c'è nessuna porta seriale");
            text += pick(l, "; the serial ports of this machine are: ",
                         "; le porte seriali di questa macchina sono: ");
            for (std::size_t i = 0; i < f.existingPorts.size(); ++i)
                text += (i == 0 ? "" : ", ") + f.existingPorts[i];
            return text;
        }
        case OpenReason::NotASerialPort:
            return pick(l, path + " is not a serial port", path + " non è una porta seriale");
        case OpenReason::InUse:
            return pick(l, path + " is in use by another program: ",
                        path + " è in uso da un altro programma: ") +
                   holderList(f.holders) +
                   pick(l, ". Close it and connect again", ". Chiuderlo e connettersi di nuovo");
        case OpenReason::ExclusiveLock:
            if (f.holders.empty())
                return pick(l,
                            "another program has opened " + path +
                                " for itself alone (it could not be named: it may belong to "
                                "another user). Close it and connect again",
                            "un altro programma ha aperto " + path +
                                " in esclusiva (non si può sapere quale: forse di un altro "
                                "utente). Chiuderlo e connettersi di nuovo");
            return pick(l, "another program has opened " + path + " for itself alone: ",
                        "un altro programma ha aperto " + path + " in esclusiva: ") +
                   holderList(f.holders) +
                   pick(l, ". Close it and connect again", ". Chiuderlo e connettersi di nuovo");
        case OpenReason::LineSetupFailed: {
            const std::string why = systemText(f.systemError);
            return pick(l, path + " was opened but its line could not be set up",
                        path + " è stata aperta ma la sua linea non si può impostare") +
                   (why.empty() ? std::string() : " (" + why + ")");
        }
        case OpenReason::BadNetworkAddress:
            return pick(l,
                        path +
                            " is not a network address: write tcp://HOST:PORT for Modbus TCP or "
                            "rtu+tcp://HOST:PORT for RTU frames over TCP",
                        path +
                            " non è un indirizzo di rete: scrivere tcp://HOST:PORTA per Modbus "
                            "TCP o rtu+tcp://HOST:PORTA per i frame RTU su TCP");
        case OpenReason::Other: {
            const std::string why = systemText(f.systemError);
            return pick(l, "cannot open " + path, "impossibile aprire " + path) +
                   (why.empty() ? std::string() : ": " + why);
        }
    }
    return pick(l, "cannot open " + path, "impossibile aprire " + path);
}

}  // namespace selvane::serial
