#pragma once
// How the simulated drive's option values and valued faults are read and
// checked: the rules an option's value follows and the one reader of them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace selvane::sim {

enum class ValueKind : uint8_t {
    Decimal,         // a decimal number from low to high
    OneOfNumbers,    // a decimal number, one of choices ("9600|19200")
    HexWord,         // one to four hexadecimal digits, with or without 0x
    OneOfWords,      // one of the words of choices ("none|odd|even"), exactly
    CapitalLetters,  // exactly low letters A-Z
    Path,            // any text but an empty one
};

struct ValueRule {
    ValueKind kind = ValueKind::Path;
    int32_t low = 0;
    int32_t high = 0;
    std::string_view choices;  // the choices, separated by '|'
};

constexpr ValueRule decimalIn(int32_t low, int32_t high) {
    return {ValueKind::Decimal, low, high, {}};
}
constexpr ValueRule oneOfNumbers(std::string_view choices) {
    return {ValueKind::OneOfNumbers, 0, 0, choices};
}
constexpr ValueRule hexWord() { return {ValueKind::HexWord, 0, 0, {}}; }
constexpr ValueRule oneOfWords(std::string_view choices) {
    return {ValueKind::OneOfWords, 0, 0, choices};
}
constexpr ValueRule capitalLetters(int32_t count) {
    return {ValueKind::CapitalLetters, count, count, {}};
}
constexpr ValueRule nonEmptyPath() { return {ValueKind::Path, 0, 0, {}}; }

// A value its rule took: a number (a word's place among the choices for
// OneOfWords) and the text it was read from.
struct Value {
    int32_t number = 0;
    std::string_view text;
};

// The value of text under rule, or nullopt when the rule refuses it.
std::optional<Value> readValue(const ValueRule& rule, std::string_view text);

}  // namespace selvane::sim
