#pragma once
// The options of selvane-sim, each defined once: its name, what it takes, how
// its value is read and checked, what a bad value is told, what it sets in
// SimOptions and its help. The argument parser and --help are made from it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sim/option_values.h"
#include "sim/options.h"

namespace selvane::sim {

enum class Takes : uint8_t {
    Value,    // one value: read and checked by the rule, then stored
    List,     // a list, read, checked and stored by readList
    Nothing,  // a flag: store sets it; given a value it complains
    Help,     // --help
};

struct SimOptionDef;

// What a value its rule took (a flag: an empty one) sets in the options.
using StoreValue = void (*)(SimOptions& o, const Value& v);
// Reads, checks and stores a list; on a bad one returns false with the whole
// message for the user in `error`.
using ReadList = bool (*)(const SimOptionDef& def, std::string_view list, SimOptions& o,
                          std::string& error);

struct SimOptionDef {
    std::string_view name{};  // "gear-ratio" for --gear-ratio
    Takes takes = Takes::Value;
    // What the help calls the value ("N", "HEX"); empty: the rule's choices
    // ("9600|19200"), or nothing for a flag.
    std::string_view value{};
    ValueRule rule{};
    // The end of "invalid value 'X' for --NAME (expected ...)" when the rule
    // refuses a value.
    std::string_view expected{};
    StoreValue store = nullptr;
    ReadList readList = nullptr;
    // The help's text, lines separated by '\n'; the usage text indents them.
    std::string_view help{};
};

std::span<const SimOptionDef> simOptionTable();
// The option of that name (without its "--"), or nullptr.
const SimOptionDef* findSimOption(std::string_view name);

// "invalid value 'X' for --NAME (expected ...)".
std::string invalidValue(const SimOptionDef& def, std::string_view value,
                         std::string_view expected);

}  // namespace selvane::sim
