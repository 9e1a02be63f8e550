#pragma once
// The status line over the foot of every page: while a drive is connected,
// the port (with its adapter's description), baud rate, parity and node, and
// the link's health: whether the drive answers or since when it is lost, with
// the good and failed transactions since connecting (counted by the drive
// link as they are made). A connection begins when a drive is identified
// and ends when the port is released on purpose.
#include <string>

#include "drive/drive_link.h"
#include "form/connection.h"
#include "form/form_context.h"

namespace selvane::form {

class LinkStatus {
public:
    LinkStatus(FormContext& ctx, Connection& connection) : ctx_(ctx), connection_(connection) {}

    // A drive answered its identification: a connection begins unless one is
    // on (a drive found again after a loss continues it).
    void driveFound();
    // The port was released on purpose: the connection ends.
    void disconnected();
    // Shows the line for the link as it is now. Run after every polling
    // tick, page change and language change: a drive lost during a tick is
    // shown lost at the tick's end.
    void showLinkStatus();

private:
    std::string timeOfDay() const;

    FormContext& ctx_;
    Connection& connection_;
    bool connected_ = false;
    bool lost_ = false;
    std::string lostSince_;
    drive::TransactionCounts atStart_;
};

}  // namespace selvane::form
