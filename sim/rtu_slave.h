#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/drive_model.h"

namespace selvane::sim {

// Modbus exception codes the drive sends.
enum class ExceptionCode : uint8_t {
    IllegalFunction = 1,
    IllegalDataAddress = 2,
    IllegalDataValue = 3,
    ServerFailure = 4,
};

// Where the first request in the receive buffer ends. RTU frames carry no
// length field, so the length follows from the function code: 3, 4 and 6 are
// eight bytes; 16 is seven header bytes, the data byte count, and the CRC.
// For any other function the end can only be found by line silence.
struct RequestScan {
    enum class State { NeedMore, Complete, UnknownFunction };
    State state;
    std::size_t length;  // the frame length when Complete
};
RequestScan scanRequest(std::span<const uint8_t> pending);

// True when the last two bytes are the CRC-16/MODBUS of the rest, low byte first.
bool crcMatches(std::span<const uint8_t> frame);
// Appends the CRC of the bytes so far, low byte first.
void appendCrc(std::vector<uint8_t>& frame);

std::vector<uint8_t> exceptionReply(uint8_t address, uint8_t function, ExceptionCode code);

// The drive's reply to a request that is addressed to it and has a correct
// CRC, CRC included, with the byte faults of the mask applied (Exception,
// WrongAddress, BadCrcLow, BadCrcBoth, ExtraByte; the timing faults belong to
// the line). Reads and writes the model's registers; under the Exception
// fault the request is not carried out. The request holds at least its
// address and function bytes; a frame of a known function whose length does
// not fit it is answered with exception 3.
std::vector<uint8_t> replyTo(DriveModel& model, std::span<const uint8_t> request, uint16_t faults);

}  // namespace selvane::sim
