/*
 * Tells network names from device names by their scheme and splits a network name into framing,
 * host and port.
 */
#include "net/network_address.h"

#include "common/strict_int.h"

namespace selvane::net {

bool isNetworkName(const std::string& name) { return name.find("://") != std::string::npos; }

std::optional<NetworkAddress> parseNetworkAddress(const std::string& name) {
    NetworkAddress a;
    std::string rest;
    if (name.rfind("tcp://", 0) == 0) {
        a.framing = Framing::Mbap;
        rest = name.substr(6);
    } else if (name.rfind("rtu+tcp://", 0) == 0) {
        a.framing = Framing::Rtu;
        rest = name.substr(10);
    } else {
        return std::nullopt;
    }
    // The last colon divides host from port, so the colons inside an IPv6 address stay with the
    // host: [::1]:502 gives [::1] and 502.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    a.host = rest.substr(0, colon);
    a.port = rest.substr(colon + 1);
    if (a.host.size() >= 2 && a.host.front() == '[' && a.host.back() == ']')
        a.host = a.host.substr(1, a.host.size() - 2);
    // A bracket left over or a slash, as in a/b:502, refuses the name.
    if (a.host.empty() || a.host.find_first_of("[]/") != std::string::npos) return std::nullopt;
    const auto port = tryParseInt(a.port);
    if (!port || a.port.front() == '-' || *port < 1 || *port > 65535) return std::nullopt;
    return a;
}

}  // namespace selvane::net
