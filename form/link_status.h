#pragma once
// The status line over the foot of every page: while a drive is connected,
// the port (with its adapter's description), baud rate, parity and node, and
// the link's health: whether the drive answers or since when it is lost, with
// the good and failed transactions since connecting, all as the drive link
// keeps them (drive/drive_link.h), whichever page made the transactions. A
// connection begins when a drive is identified and ends when the port is
// released on purpose. A stopping command the drive
// has not confirmed (or a command that did not reach it) is said first.
#include <string>

#include "drive/drive_link.h"
#include "form/connection.h"
#include "form/form_context.h"
#include "form/motion_alert.h"

namespace selvane::form {

class LinkStatus {
public:
    LinkStatus(FormContext& ctx, Connection& connection, const MotionAlert& alert)
        : ctx_(ctx), connection_(connection), alert_(alert) {}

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
    std::string timeOfDay(int64_t unixMs) const;

    FormContext& ctx_;
    Connection& connection_;
    const MotionAlert& alert_;
};

}  // namespace selvane::form
