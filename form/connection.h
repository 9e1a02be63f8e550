#pragma once
// The connection page's operations: the machine's port list, opening the
// chosen port with the chosen line, the node id, and the disconnect step every
// other part uses to release the port.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/bindings.h"
#include "form/form_context.h"
#include "form/hooks.h"
#include "form/line_memory.h"
#include "form/port_listing.h"
#include "serial/parity.h"

namespace selvane::form {

enum class ConnectResult : int32_t {
    opened = 0,        // opened and the line set up
    noPortChosen = 1,  // the choice still reads "SELECT COM"
    openFailed = 2,    // the port cannot be opened
};

enum class NodeIdResult : int32_t { valid = 0, outOfRange = 1 };

// When the start-up asks the system for its serial ports (milliseconds, with
// the adapters' descriptions from the device database).
enum class PortListing : uint8_t {
    now,        // during FormCreate
    whenShown,  // in FormShown, once the window is on the screen, or first
                // thing when the port choice is used before that
};

// The selected item of the baud-rate and parity selectors, or their start item
// (9600, EVEN) when the user typed something that is not one of the items.
int chosenBaudIndex(const ui::View& view);
int chosenParityIndex(const ui::View& view);

class Connection {
public:
    // Baud rate by the index of the baud-rate selector.
    static constexpr std::array<uint32_t, 2> baudRates{9600, 19200};

    Connection(FormContext& ctx, PortEnumerator ports)
        : ctx_(ctx),
          ports_(std::move(ports), PortListCache::defaultMaxAge,
                 ctx.settings.portListClock
                     ? ctx.settings.portListClock
                     : PortListCache::Clock(std::chrono::steady_clock::now)) {}
    void bind(Bindings& bindings);

    // The port names, sorted without regard to case (the pinned port first).
    // The system is asked at most once a second; meanwhile its last listing
    // is used again.
    std::vector<std::string> enumeratePorts();
    // Closes the port, lists the ports again and puts them in the choice,
    // each with its adapter's description and serial number beside it.
    void refreshComList();
    // A port the system does not list (a path typed by hand, such as a
    // udev rule's own name) that reached a drive before: offered after the
    // listed ports from now on.
    void offerPort(const std::string& name);
    // The start-up choices: the first port, 9600, EVEN, then the line that
    // last reached a drive (FormSettings::lineMemory) where it is offered.
    void fillComList();
    // The same start-up without asking the system: the ports known without
    // it (the pinned one) or SELECT COM, 9600, EVEN, and the remembered
    // speed, parity and node id; the listing itself is left to
    // listPendingPorts.
    void fillComListLater();
    // Lists the ports the start-up left to list: the choice is then as
    // fillComList leaves it, except that a port chosen or typed meanwhile
    // stays chosen. Every use of the port choice calls it first (connecting,
    // finding drives, the pointer over the choice); afterwards, and without
    // a listing left, it does nothing.
    void listPendingPorts();
    // Stops both polling timers and closes the port if it is open.
    void disconnect();
    // Opens the chosen port with the chosen baud rate and parity. A port that
    // does not open says why, and what to do, under the page's fields. When
    // the chosen port is open already, it stays open and only its line is
    // set anew (serial/open_line.h): the connect search holds the port from
    // its first attempt to its last.
    ConnectResult connect();
    // While the drive is lost: a port whose line is gone (a hang-up, an
    // unplugged adapter) is closed at once, so that the device can come back
    // under its name, and a port closed so is opened again by the same name
    // with the same baud rate and parity, once per call until it opens. The
    // claim on the device is kept meanwhile (SerialLink::closeLostLine):
    // no other program can take the port before it is opened here again;
    // disconnect ends it. True
    // when the port is open afterwards. Does nothing while another thread
    // holds the link (false), and never lets the interface process events.
    bool recoverLostPort();
    // True while a port closed because its line was gone waits to be opened
    // again.
    bool lineLost() const { return lineLost_; }

    // Takes the node id from its field, or resets the field to 1.
    // Throws ConversionError (naming the field) when it is not a number.
    NodeIdResult validateNodeId();

    // Work run whenever the port is released on purpose (disconnect).
    void onDisconnected(std::function<void()> work) { disconnected_.add(std::move(work)); }

    // The line of the last port opened by connect, for opening it again.
    struct OpenedLine {
        std::string name;
        uint32_t baudRate = 9600;
        serial::Parity parity = serial::Parity::Even;
    };
    const OpenedLine& openedLine() const { return lastLine_; }
    // What the adapter behind a listed port says about itself (empty when
    // the port is not listed or says nothing).
    std::string adapterDescription(const std::string& name) const;

    // Every pointer move over the port choice lists the ports again, except
    // while an operation runs: the refresh closes the port, which would pull
    // it from under a connection search.
    void ComboEdit_COMPortsMouseMove();

    // The parity of the last successful open (0 none, 1 odd, 2 even).
    int32_t parityIndex() const { return parityIndex_; }
    // Set when the automatic search gave up; cleared by every connect.
    bool connectFailed() const { return connectFailed_; }
    void setConnectFailed(bool failed) { connectFailed_ = failed; }
    const std::vector<std::string>& portList() const { return portList_; }

private:
    // The system's ports in the choice, with their details; the port is
    // left as it is.
    void showPortList();
    // The start-up's choices: the first port, 9600, EVEN.
    void presetStartChoices();
    // The line that last reached a drive, without its port when a port is
    // pinned.
    std::optional<SavedLine> rememberedLine() const;
    // A remembered port typed by hand is offered again while its device is
    // there.
    void offerRememberedPort(const SavedLine& saved);

    FormContext& ctx_;
    PortListCache ports_;
    bool listingPending_ = false;
    std::string startChoice_;  // the port choice's text the start-up left
    std::vector<std::string> portList_;
    std::vector<serial::PortInfo> portInfo_;  // the ports of the last listing
    std::vector<std::string> offered_;        // ports offered besides the listing
    int32_t parityIndex_ = 0;
    bool connectFailed_ = false;
    OpenedLine lastLine_;
    bool lineLost_ = false;
    Hooks disconnected_;
};

}  // namespace selvane::form
