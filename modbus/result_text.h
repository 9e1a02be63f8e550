#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "serial/port_record.h"

namespace selvane::modbus {

// What the port record shows about the last transaction beyond its result:
// the drive's exception code when its reply was a refusal, and how much of
// the request went out.
struct ResultDetail {
    std::optional<uint8_t> exceptionCode;
    int32_t requestLength = 0;  // 0: no request was built
    uint32_t bytesWritten = 0;
};

// Reads the detail of the last transaction from the record: an exception code
// only for a whole five-byte refusal with the request's address, its function
// with bit 7 set, and a correct CRC.
ResultDetail resultDetail(const serial::PortRecord& record);

// "illegal data address" for 2, and so on; the Modbus names of the codes.
std::string exceptionName(uint8_t code);

// The one describer of results: says in words what any result code means
// (common/result.h), whichever layer made it: the drive layer's own codes
// ("the port is not open; nothing sent"), a transaction's amounts (for
// 0x200C000 "no reply or a short reply (fewer bytes than expected)"), and the
// error bits of a port operation of its own (an open, a raw write, the boot
// loader's handshake). Since the amounts of a result are distinct bits, every
// phase that went wrong is named. With the detail, a refusal is named as one
// ("the drive refused the request: exception 2 (illegal data address ...)")
// and a request that did not go out whole says how many bytes were left.
std::string describeResult(int32_t result, const ResultDetail& detail = {});

}  // namespace selvane::modbus
