#pragma once
// Reading a firmware image file into memory, once, before anything is sent.
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/image.h"

namespace selvane::firmware {

struct LoadedImage {
    enum class Status {
        Ok,          // read whole (scan tells whether it can be sent)
        CannotOpen,  // missing, unreadable, not a regular file, or a read failed
    };
    Status status = Status::CannotOpen;
    std::vector<uint8_t> bytes;  // empty when the file is larger than maxImageBytes
    ImageScan scan;
};

// Opens the file, takes its size, reads it whole when it fits the image memory
// and scans it. A file larger than maxImageBytes is not read: its scan holds
// only the TooLarge problem.
LoadedImage loadImage(const std::string& path);

}  // namespace selvane::firmware
