#include "common/result.h"

#include <cstdio>

namespace selvane {

std::string hexCode(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(static_cast<uint32_t>(code)));
    return text;
}

}  // namespace selvane
