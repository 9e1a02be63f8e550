#include "form/link_texts.h"

#include <system_error>
#include <vector>

namespace selvane::form {
namespace {

using i18n::Language;

bool italian(Language language) { return language == Language::Italian; }

std::string holderList(const std::vector<serial::PortHolder>& holders) {
    std::string text;
    for (const serial::PortHolder& h : holders) {
        if (!text.empty()) text += ", ";
        text += h.name + " (pid " + std::to_string(h.pid) + ")";
    }
    return text;
}

std::string systemText(int error) {
    return error == 0 ? std::string() : std::error_code(error, std::generic_category()).message();
}

// The Italian words for the reasons the serial layer tells apart.
std::string openFailureItalian(const std::string& path, const serial::OpenFailure& f) {
    using serial::OpenReason;
    const std::string group = f.deviceGroup.empty() ? "dialout" : f.deviceGroup;
    switch (f.reason) {
        case OpenReason::None: return {};
        case OpenReason::AlreadyOpen: return path + " è già aperta in questo programma";
        case OpenReason::PermissionDenied:
            return "permesso negato: questo utente non può aprire " + path +
                   ". Le porte seriali appartengono al gruppo '" + group +
                   "': aggiungersi con 'sudo usermod -aG " + group +
                   " $USER', poi chiudere la sessione e rientrare";
        case OpenReason::NoSuchDevice: {
            std::string text = "il dispositivo " + path + " non esiste";
            if (f.existingPorts.empty())
                return text + "; su questa macchina non c'è nessuna porta seriale";
            text += "; le porte seriali di questa macchina sono: ";
            for (std::size_t i = 0; i < f.existingPorts.size(); ++i)
                text += (i == 0 ? "" : ", ") + f.existingPorts[i];
            return text;
        }
        case OpenReason::NotASerialPort: return path + " non è una porta seriale";
        case OpenReason::InUse:
            return path + " è in uso da un altro programma: " + holderList(f.holders) +
                   ". Chiuderlo e connettersi di nuovo";
        case OpenReason::ExclusiveLock:
            if (f.holders.empty())
                return "un altro programma ha aperto " + path +
                       " in esclusiva (non si può sapere quale: forse di un altro utente). "
                       "Chiuderlo e connettersi di nuovo";
            return "un altro programma ha aperto " + path +
                   " in esclusiva: " + holderList(f.holders) + ". Chiuderlo e connettersi di nuovo";
        case OpenReason::LineSetupFailed: {
            const std::string why = systemText(f.systemError);
            return path + " è stata aperta ma la sua linea non si può impostare" +
                   (why.empty() ? std::string() : " (" + why + ")");
        }
        case OpenReason::Other: {
            const std::string why = systemText(f.systemError);
            return "impossibile aprire " + path + (why.empty() ? std::string() : ": " + why);
        }
    }
    return "impossibile aprire " + path;
}

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 32);
    return text;
}

std::string lineText(uint32_t baudRate, int parityIndex) {
    return std::to_string(baudRate) + " baud, " + parityName(parityIndex);
}

}  // namespace

const char* parityName(int parityIndex) {
    switch (parityIndex) {
        case 0: return "NO PARITY";
        case 1: return "ODD";
        default: return "EVEN";
    }
}

std::string searchAttemptText(Language language, const SearchAttempt& a) {
    const std::string count = std::to_string(a.attempt) + (italian(language) ? " di " : " of ") +
                              std::to_string(a.attempts);
    if (italian(language))
        return "Prova a " + lineText(a.baudRate, a.parityIndex) + " (" + count + ") su " + a.port +
               ", nodo " + std::to_string(a.node) + " …";
    return "Trying " + lineText(a.baudRate, a.parityIndex) + " (" + count + ") on " + a.port +
           ", node " + std::to_string(a.node) + " …";
}

std::string searchFoundText(Language language, const SearchAttempt& a) {
    if (italian(language))
        return "Azionamento trovato a " + lineText(a.baudRate, a.parityIndex) + ", nodo " +
               std::to_string(a.node) + " (tentativo " + std::to_string(a.attempt) + " di " +
               std::to_string(a.attempts) + ")";
    return "Drive found at " + lineText(a.baudRate, a.parityIndex) + ", node " +
           std::to_string(a.node) + " (attempt " + std::to_string(a.attempt) + " of " +
           std::to_string(a.attempts) + ")";
}

std::string searchFailedText(Language language, const std::string& port, int node) {
    const std::string n = std::to_string(node);
    if (italian(language))
        return "Nessuna risposta dal nodo " + n + " su " + port +
               " a 9600 e 19200 baud, con EVEN, NO PARITY e ODD. Controllare il cavo e i suoi "
               "collegamenti (A, B e massa), l'indirizzo del nodo impostato sull'azionamento, la "
               "terminazione della linea e che l'azionamento sia alimentato.";
    return "No answer from node " + n + " on " + port +
           " at 9600 and 19200 baud, with EVEN, NO PARITY and ODD. Check the cable and its "
           "wiring (A, B and ground), the node id set on the drive, the line termination, and "
           "that the drive has power.";
}

std::string nodeIdText(Language language) {
    if (italian(language))
        return "L'indirizzo del nodo è un numero da 1 a 247: il campo è tornato a 1.";
    return "The node id is a number from 1 to 247: the field was set back to 1.";
}

std::string openFailureText(Language language, const std::string& devicePath,
                            const serial::OpenFailure& failure) {
    if (failure.reason == serial::OpenReason::None) return {};
    return capitalised(italian(language) ? openFailureItalian(devicePath, failure)
                                         : serial::describeOpenFailure(devicePath, failure)) +
           ".";
}

std::string linkStatusText(Language language, const LinkStatusParts& p) {
    using State = LinkStatusParts::State;
    const bool it = italian(language);
    if (p.state == State::NotConnected) return it ? "Non connesso" : "Not connected";
    std::string text = p.state == State::Answering
                           ? (it ? "Azionamento risponde" : "Drive answering")
                           : (it ? "Azionamento perso dalle " : "Drive lost since ") + p.lostSince;
    text += " · " + std::to_string(p.good) + " ok, " + std::to_string(p.failed) +
            (it ? " fallite" : " failed");
    text += " · " + std::to_string(p.baudRate) + " " + parityName(p.parityIndex);
    text += (it ? " · nodo " : " · node ") + std::to_string(p.node);
    text += " · " + p.port;
    if (!p.adapter.empty()) text += " " + p.adapter;
    return text;
}

std::string browserFailedText(Language language, const std::string& address) {
    if (italian(language))
        return "Nessun browser ha potuto aprire " + address +
               ". Aprire l'indirizzo a mano in un browser.";
    return "No web browser could be started for " + address +
           ". Open the address in a browser by hand.";
}

}  // namespace selvane::form
