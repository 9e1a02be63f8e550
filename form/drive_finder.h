#pragma once
// "Find drives on this line": a box over the connection page asks every node
// id of a range on the chosen port (at the page's speed and parity, or at
// every one) and lists the drives that answer; the one chosen goes into the
// page's node id, speed and parity as if typed, ready for CONNECT.
//
// A scan of 247 nodes takes some 40 s at one line setting (drive/scan.h).
// The window stays alive meanwhile: one node is probed with the link held,
// the link is released, the page shows the progress and the interface
// processes its events (CANCEL, CLOSE, closing the window), then the next
// node. Events are never processed while the link is held.
#include <cstdint>
#include <string>
#include <vector>

#include "drive/scan.h"
#include "form/bindings.h"
#include "form/connection.h"
#include "form/form_context.h"
#include "i18n/texts.h"

namespace selvane::form {

// One node that answered, and the line it answered on.
struct FoundDrive {
    uint8_t node = 0;
    uint32_t baudRate = 9600;
    int parityIndex = 2;   // 0 none, 1 odd, 2 even (the parity selector's order)
    bool network = false;  // through a gateway: its line is the gateway's
    drive::Presence presence = drive::Presence::Present;
    bool identified = false;
    std::string model;    // "MOD-B" when identified
    std::string version;  // the software version, when identified
    std::string detail;   // an exception, why it is doubtful
};

// The list's row for a drive found: node, line, model and software version;
// or how it answered.
std::string foundDriveText(i18n::Language language, const FoundDrive& d);

// How far a scan is: "9600 baud, EVEN: node 12 of 247, 2 found".
struct ScanProgress {
    bool network = false;
    uint32_t baudRate = 9600;
    int parityIndex = 2;
    int line = 1;   // the line setting being scanned, 1..lines
    int lines = 1;  // how many are scanned
    int done = 0;   // nodes asked at this line setting
    int total = 0;  // nodes of the range
    int node = 0;   // the node being asked
    int found = 0;  // nodes that answered so far, at every line setting
};
std::string scanProgressText(i18n::Language language, const ScanProgress& p);

class DriveFinder {
public:
    DriveFinder(FormContext& ctx, Connection& connection) : ctx_(ctx), connection_(connection) {}
    void bind(Bindings& bindings);

    // Opens the box (nothing is sent until SCAN).
    void Button_findDrivesClick();
    // The scan: asks each node of the range at each line setting, listing
    // what answers as it answers. Runs as one user operation; CANCEL or
    // CLOSE end it after the node being asked. The port is released at the
    // end (CONNECT opens it again).
    void Button_findStartClick();
    void Button_findCancelClick();
    // The chosen drive's node id, speed and parity into the page's fields,
    // and the box closed. Nothing chosen: nothing happens.
    void Button_findUseClick();
    void Button_findCloseClick();
    // Hides the box (any page change does); a scan under way ends after the
    // node being asked.
    void closeBox();
    // The rows listed are written again in the window's language (a new list
    // of as many rows keeps the one chosen).
    void languageChanged();

    bool shown() const { return shown_; }
    bool scanning() const { return scanning_; }
    // Everything found by the last scan, in the list's order.
    const std::vector<FoundDrive>& found() const { return found_; }

private:
    struct Line {
        uint32_t baudRate;
        int parityIndex;
    };
    i18n::Language language() const { return i18n::languageOf(ctx_.italianLanguage); }
    void say(const std::string& text);
    void showList();
    // The connection page's own controls lie under the box: out of the Tab
    // order (and of Enter) while it is open.
    void coverConnectionPage(bool covered);
    // The line settings to scan: the page's, or all six starting with it.
    std::vector<Line> lines(bool network) const;
    // Asks nodes first..last at one line setting; false when the scan
    // ended (cancelled, the window closed, the port lost).
    bool scanLine(const Line& line, ScanProgress& progress, int first, int last);

    FormContext& ctx_;
    Connection& connection_;
    std::vector<FoundDrive> found_;
    bool shown_ = false;
    bool scanning_ = false;
    bool cancel_ = false;
};

}  // namespace selvane::form
