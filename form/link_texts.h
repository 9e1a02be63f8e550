#pragma once
// The words the window uses about the link, in both languages: the connect
// button's progress and result, why a port did not open and what to do, the
// status line, and a web site that no browser could open. The parity names
// are the selector's own items, the same in both languages.
#include <cstdint>
#include <string>

#include "i18n/texts.h"
#include "serial/open_failure.h"

namespace selvane::form {

// "NO PARITY", "ODD", "EVEN" for the parity index 0, 1, 2.
const char* parityName(int parityIndex);

// One attempt of the automatic search (attempt counts 1..6).
struct SearchAttempt {
    std::string port;
    uint32_t baudRate = 9600;
    int parityIndex = 2;
    int node = 1;
    int attempt = 1;
    int attempts = 6;
    // Through a network gateway: the speed and parity are the gateway's,
    // so there is one attempt and the texts name no line setting.
    bool network = false;
};
// While an attempt runs: "Trying 9600 baud, EVEN (1 of 6) on ttyUSB0, node 1 …".
std::string searchAttemptText(i18n::Language language, const SearchAttempt& a);
// The attempt that found the drive.
std::string searchFoundText(i18n::Language language, const SearchAttempt& a);
// Every attempt went unanswered: what was tried and what to check.
std::string searchFailedText(i18n::Language language, const std::string& port, int node);
// A node id outside 1..247 (the field was set back to 1).
std::string nodeIdText(i18n::Language language);
// A port that did not open: the reason from the serial layer and what to do.
std::string openFailureText(i18n::Language language, const std::string& devicePath,
                            const serial::OpenFailure& failure);

// What the status line says about the link.
struct LinkStatusParts {
    enum class State { NotConnected, Answering, Lost } state = State::NotConnected;
    std::string lostSince;  // HH:MM:SS, while lost
    uint64_t good = 0;      // transactions since connecting
    uint64_t failed = 0;
    uint32_t baudRate = 0;  // 0: not ours to set (a network gateway's line)
    int parityIndex = 0;
    int node = 0;
    std::string port;
    std::string adapter;  // the adapter's description, empty when unknown
};
// The health first, so that a narrow line loses the port's description
// before anything else: "Drive answering · 1520 ok, 3 failed · 19200 EVEN ·
// node 1 · ttyUSB0 FT232R USB UART".
std::string linkStatusText(i18n::Language language, const LinkStatusParts& parts);

// The logo's web site could not be handed to a browser.
std::string browserFailedText(i18n::Language language, const std::string& address);

}  // namespace selvane::form
