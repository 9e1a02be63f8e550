#pragma once
// Modbus TCP framing, without I/O. An application data unit on TCP:
//
//   bytes 0-1  transaction id  (big-endian; the server echoes it)
//   bytes 2-3  protocol id     (0 for Modbus)
//   bytes 4-5  length          (the bytes that follow: unit id + PDU)
//   byte  6    unit id         (the RTU address of the drive behind a gateway)
//   bytes 7-   PDU             (function code and data, as in an RTU frame)
//
// An RTU frame is the address, the same PDU and a CRC-16 (low byte first).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace selvane::net {

constexpr std::size_t mbapHeaderBytes = 7;
// The length field counts the unit id and a PDU of 1..253 bytes.
constexpr uint16_t mbapMinLength = 2;
constexpr uint16_t mbapMaxLength = 254;

struct MbapHeader {
    uint16_t transactionId = 0;
    uint16_t protocolId = 0;
    uint16_t length = 0;
    uint8_t unitId = 0;
};

// The header in the first mbapHeaderBytes of bytes.
MbapHeader readMbapHeader(const uint8_t* bytes);
// True when the header can start a Modbus frame: protocol 0, a length of
// mbapMinLength..mbapMaxLength.
bool mbapHeaderSound(const MbapHeader& header);

// The MBAP frame carrying an RTU frame's address and PDU under the given
// transaction id; empty when the RTU frame is shorter than address, function
// and CRC, or its CRC is wrong.
std::vector<uint8_t> mbapFromRtu(const uint8_t* rtu, std::size_t length, uint16_t transactionId);
// The RTU frame (unit id, PDU, a CRC computed here) of a whole MBAP frame of
// mbapHeaderBytes - 1 + its header's length bytes.
std::vector<uint8_t> rtuFromMbap(const uint8_t* mbap, std::size_t length);

// The length of the RTU reply whose first bytes are given: 5 for an
// exception, 5 + byte count for a read (functions 3 and 4), 8 for a write's
// echo (6 and 16); 0 when the bytes given do not tell yet (fewer than 2, or
// a read with fewer than 3) or the function is another.
std::size_t rtuReplyLength(const uint8_t* bytes, std::size_t have);

}  // namespace selvane::net
