#pragma once
// Port names that reach a drive through a network gateway:
//   tcp://HOST:PORT      Modbus TCP (the 7-byte MBAP header, no CRC)
//   rtu+tcp://HOST:PORT  the RTU frames as they are, CRC and all, over TCP
// HOST is a name, an IPv4 address or an IPv6 address in brackets.
#include <cstdint>
#include <optional>
#include <string>

namespace selvane::net {

enum class Framing : uint8_t { Mbap, Rtu };

struct NetworkAddress {
    Framing framing = Framing::Mbap;
    std::string host;
    std::string port;  // as written: a number 1..65535
};

// True for every name that means the network (it has a scheme), whether or
// not it is a good one: such a name is never a serial device.
bool isNetworkName(const std::string& name);

// The address a network name stands for; nullopt for an unknown scheme, a
// missing host, or a port that is not a number 1..65535.
std::optional<NetworkAddress> parseNetworkAddress(const std::string& name);

}  // namespace selvane::net
