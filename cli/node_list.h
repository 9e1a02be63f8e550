#pragma once
// Node ids as a technician lists them: "3", "1-247", "1,3,10-20".
#include <cstdint>
#include <string>
#include <vector>

namespace selvane::cli {

// The ids in the order given, each once; false for anything outside 1..247,
// a range that runs backwards or an empty item.
bool parseNodeList(const std::string& text, std::vector<uint8_t>& nodes);

}  // namespace selvane::cli
