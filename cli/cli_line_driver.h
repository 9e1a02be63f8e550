#pragma once
// The port driver of a selvane-cli command, with the timing options of its
// command line: --net-timeout through a gateway, --reply-margin on a serial
// port.
#include <cstdint>
#include <ostream>

#include "cli/cli.h"
#include "net/line_driver.h"
#include "serial/open_line.h"
#include "serial/serial_link.h"

namespace selvane::cli {

class CliLineDriver : public net::LineDriver {
public:
    explicit CliLineDriver(const CliOptions& o) : net::LineDriver(o.netTimeoutMs) {
        setSerialReplyMargin(o.replyMarginMs);
    }
};

// Opens the command's port with the line given (the command line's, unless
// a search tries another), or says on err why it cannot.
inline bool openCommandLine(serial::SerialLink& link, const CliOptions& o, uint32_t baud,
                            serial::Parity parity, std::ostream& err) {
    if (serial::openWithLine(link, o.port, baud, parity) == 0) return true;
    err << "cannot open port " << o.port << ": " << link.active().openFailure.text << "\n";
    return false;
}
inline bool openCommandLine(serial::SerialLink& link, const CliOptions& o, std::ostream& err) {
    return openCommandLine(link, o, o.baud, o.parity, err);
}

}  // namespace selvane::cli
