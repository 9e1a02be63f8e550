#pragma once
// Finding the drives on a line: each node id asked for the identification
// word (input register 17) at one line setting, a drive that answers then
// identified as when connecting.
//
// A node that is not there costs the time the master waits for a reply that
// does not come. The probe waits for the first byte of a reply for the reply
// window (100 ms from the request, as for any request) and not longer:
// a drive that starts answering within the window is found, one that does
// not is one the tool could not work with anyway. The port's reads are cut
// to 10 ms for the probe, so the wait ends within a read of the window
// instead of within a whole 250 ms read time-out; the line is then let quiet
// for 40 ms, so that a reply later than the window cannot be taken for the
// next node's. At 9600 baud a silent node thus costs 10 ms of pause, 9 ms
// of request, the 100 ms window and 40 ms of quiet: 160 ms measured
// (bench/scan_bench), 39.5 s for nodes 1-247 at one line setting.
#include <cstdint>
#include <functional>
#include <string>

#include "common/result.h"
#include "drive/drive_link.h"
#include "drive/identity.h"

namespace selvane::drive {

enum class Presence {
    Absent,    // no reply, or a gateway's own exception (10, 11)
    Present,   // a good reply, or an exception of the drive's
    Doubtful,  // bytes came that are no good reply (a wrong CRC, another address)
};

struct NodeFound {
    uint8_t node = 0;
    Presence presence = Presence::Absent;
    // A drive identified: its identity (model, versions); else what is known
    // ("exception 4 (server failure)", "the reply's CRC is wrong").
    bool identified = false;
    DeviceIdentity identity;
    std::string detail;
};

// Probes one node on the open active port and identifies a drive that
// answers. The port's read time-outs are restored afterwards.
NodeFound probeNode(DriveLink& link, uint8_t node);

// The probe's read time-out.
constexpr uint32_t probeReadTimeoutMs = 10;

}  // namespace selvane::drive
