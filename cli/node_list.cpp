#include "cli/node_list.h"

#include "common/strict_int.h"

namespace selvane::cli {

bool parseNodeList(const std::string& text, std::vector<uint8_t>& nodes) {
    nodes.clear();
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = text.find(',', from);
        const std::string item =
            text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const std::size_t dash = item.find('-');
        const auto low = tryParseInt(item.substr(0, dash));
        const auto high = dash == std::string::npos ? low : tryParseInt(item.substr(dash + 1));
        if (!low || !high || *low < 1 || *high > 247 || *low > *high) return false;
        for (int32_t n = *low; n <= *high; ++n) {
            bool seen = false;
            for (uint8_t s : nodes) seen = seen || s == n;
            if (!seen) nodes.push_back(static_cast<uint8_t>(n));
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return !nodes.empty();
}

}  // namespace selvane::cli
