#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace selvane {

// The one integer conversion of the tool: an optional minus sign followed by
// decimal digits, nothing else (no blanks, no plus sign, no hex), within the
// 32-bit signed range.
std::optional<int32_t> tryParseInt(std::string_view text);

// Thrown by parseInt for a text that is not an integer; what() is the message
// shown to the user: "'abc' is not a valid integer value", followed by the
// field the text came from when the caller named one:
// "'abc' is not a valid integer value (Node ID [1-247])".
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& text, const std::string& field = {});
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

// As tryParseInt, but throws ConversionError (naming the field, if given).
int32_t parseInt(std::string_view text);
int32_t parseInt(std::string_view text, const std::string& field);

}  // namespace selvane
