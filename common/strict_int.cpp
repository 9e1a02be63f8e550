#include "common/strict_int.h"

namespace selvane {

std::optional<int32_t> tryParseInt(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        pos = 1;
    }
    if (pos >= text.size()) return std::nullopt;
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(value);
}

ConversionError::ConversionError(const std::string& text, const std::string& field)
    : std::runtime_error("'" + text + "' is not a valid integer value" +
                         (field.empty() ? std::string() : " (" + field + ")")),
      field_(field) {}

int32_t parseInt(std::string_view text) { return parseInt(text, {}); }

int32_t parseInt(std::string_view text, const std::string& field) {
    if (auto v = tryParseInt(text)) return *v;
    throw ConversionError(std::string(text), field);
}

}  // namespace selvane
