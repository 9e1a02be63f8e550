/*
 * Turns the text of one option into a Value, or refuses it with nullopt. readValue picks the check
 * by the rule's kind: the two number kinds go through readNumber, hexadecimal through parseHex16,
 * and word lists through choiceIndex, which also serves the number lists. No state is kept between
 * calls. The text in a Value is a view of the caller's characters, so those must outlive it.
 */
#include "sim/option_values.h"

#include "common/strict_int.h"

namespace selvane::sim {
namespace {

// One to four hexadecimal digits, with or without a leading 0x.
std::optional<uint16_t> parseHex16(std::string_view text) {
    // A bare "0x" keeps its prefix, because the size must exceed 2, and is then refused at the
    // 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // Counted after the prefix is gone. Four digits give at most 0xFFFF, so the cast at the end
    // loses nothing.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + digit;
    }
    return static_cast<uint16_t>(value);
}

// The place of the choice `matches` accepts among choices ("a|b|c"), or nullopt.
template <typename Matches>
std::optional<int32_t> choiceIndex(std::string_view choices, Matches matches) {
    for (int32_t index = 0;; ++index) {
        const std::size_t bar = choices.find('|');
        // Without a further bar, substr takes all that is left, so the last choice is tested
        // before the search gives up.
        if (matches(choices.substr(0, bar))) return index;
        if (bar == std::string_view::npos) return std::nullopt;
        choices.remove_prefix(bar + 1);
    }
}

std::optional<int32_t> readNumber(const ValueRule& rule, std::string_view text) {
    const std::optional<int32_t> v = tryParseInt(text);
    if (!v) return std::nullopt;
    // Choices are compared as numbers, not as text, and the result is the number itself, not its
    // place. A choice that does not parse matches nothing, since v holds a value here.
    if (rule.kind == ValueKind::Decimal) {
        if (*v < rule.low || *v > rule.high) return std::nullopt;
    } else if (!choiceIndex(rule.choices,
                            [&](std::string_view choice) { return tryParseInt(choice) == v; })) {
        return std::nullopt;
    }
    return v;
}

// True for an empty text, so the caller checks the length as well.
bool allCapitalLetters(std::string_view text) {
    for (const char c : text)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

}  // namespace

std::optional<Value> readValue(const ValueRule& rule, std::string_view text) {
    switch (rule.kind) {
        case ValueKind::Decimal:
        case ValueKind::OneOfNumbers: {
            const std::optional<int32_t> v = readNumber(rule, text);
            if (!v) return std::nullopt;
            return Value{*v, text};
        }
        case ValueKind::HexWord: {
            const std::optional<uint16_t> v = parseHex16(text);
            if (!v) return std::nullopt;
            return Value{*v, text};
        }
        case ValueKind::OneOfWords: {
            const std::optional<int32_t> index =
                choiceIndex(rule.choices, [&](std::string_view choice) { return choice == text; });
            if (!index) return std::nullopt;
            // With "none|odd|even", the text "odd" gives number 1.
            return Value{*index, text};
        }
        case ValueKind::CapitalLetters:
            // For this kind low is the exact length, not a lower bound: with low 4, "BOOT" passes
            // and "BOO" does not.
            if (text.size() != static_cast<std::size_t>(rule.low) || !allCapitalLetters(text))
                return std::nullopt;
            return Value{0, text};
        case ValueKind::Path:
            if (text.empty()) return std::nullopt;
            return Value{0, text};
    }
    return std::nullopt;
}

}  // namespace selvane::sim
