#pragma once
// Made-up firmware images for tests, benchmarks and demonstrations: a header
// record, data records and an end record in the boot loader's format, with
// S-record address and checksum fields so that they look like the real thing.
//
//   S0  N  00 00  "VER=<version>"  checksum    (the simulated drive takes its
//                                               new software version from here)
//   S3  N  address (4 bytes, high first)  data  checksum
//   S7  N  start address (4 bytes)  checksum
//
// The checksum is the S-record one: the ones' complement of the low byte of
// the sum of N and the body before it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace selvane::firmware {

struct ImagePlan {
    std::size_t dataBytes = 1024;     // the firmware itself, spread over S3 records
    std::size_t dataPerRecord = 248;  // 1..248 (N = dataPerRecord + 5, at most 253)
    std::string version = "1.6";      // the S0 record's text; empty: no S0 record
    uint32_t address = 0x08000000;    // the first data record's address
    bool lineBreaks = false;          // CR LF after every record
};

std::vector<uint8_t> buildImage(const ImagePlan& plan);

}  // namespace selvane::firmware
