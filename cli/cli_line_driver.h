#pragma once
// The port driver of a selvane-cli command, with the timing options of its
// command line: --net-timeout through a gateway, --reply-margin on a serial
// port.
#include "cli/cli.h"
#include "net/line_driver.h"

namespace selvane::cli {

class CliLineDriver : public net::LineDriver {
public:
    explicit CliLineDriver(const CliOptions& o) : net::LineDriver(o.netTimeoutMs) {
        setSerialReplyMargin(o.replyMarginMs);
    }
};

}  // namespace selvane::cli
