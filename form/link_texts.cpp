#include "form/link_texts.h"

#include "net/network_address.h"

namespace selvane::form {
namespace {

using i18n::Language;

bool italian(Language language) { return language == Language::Italian; }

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
    if (a.network) {
        if (italian(language))
            return "Prova attraverso il gateway " + a.port + ", nodo " + std::to_string(a.node) +
                   " (velocità e parità sono quelle del gateway: un solo tentativo) …";
        return "Trying through the gateway " + a.port + ", node " + std::to_string(a.node) +
               " (the speed and parity are the gateway's: one attempt) …";
    }
    const std::string count = std::to_string(a.attempt) + (italian(language) ? " di " : " of ") +
                              std::to_string(a.attempts);
    if (italian(language))
        return "Prova a " + lineText(a.baudRate, a.parityIndex) + " (" + count + ") su " + a.port +
               ", nodo " + std::to_string(a.node) + " …";
    return "Trying " + lineText(a.baudRate, a.parityIndex) + " (" + count + ") on " + a.port +
           ", node " + std::to_string(a.node) + " …";
}

std::string searchFoundText(Language language, const SearchAttempt& a) {
    if (a.network)
        return (italian(language) ? "Azionamento trovato attraverso il gateway, nodo "
                                  : "Drive found through the gateway, node ") +
               std::to_string(a.node);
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
    if (net::isNetworkName(port)) {
        if (italian(language))
            return "Nessuna risposta dal nodo " + n + " attraverso il gateway " + port +
                   ". Controllare le impostazioni seriali del gateway (velocità, parità), il suo "
                   "cavo verso l'azionamento, l'indirizzo del nodo impostato sull'azionamento e "
                   "che l'azionamento sia alimentato.";
        return "No answer from node " + n + " through the gateway " + port +
               ". Check the gateway's serial settings (speed, parity), its cable to the drive, "
               "the node id set on the drive, and that the drive has power.";
    }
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
    return capitalised(serial::describeOpenFailure(devicePath, failure, language)) + ".";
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
    // Through a network gateway the drive's line is set on the gateway.
    if (p.baudRate != 0)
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
