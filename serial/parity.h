#pragma once
// The parity of a serial line, as the connection page, the command-line tool
// and the simulated drive name it. The numbers are those of the line settings:
// 0 none, 1 odd, 2 even.
#include <cstdint>
#include <optional>
#include <string_view>

namespace selvane::serial {

enum class Parity : uint8_t { None = 0, Odd = 1, Even = 2 };

// "none", "odd", "even" -> the parity; anything else nullopt.
std::optional<Parity> parseParity(std::string_view name);
// The parity's name as parseParity reads it.
std::string_view parityName(Parity parity);
// 0, 1, 2 -> the parity (the order of the parity selector); else nullopt.
std::optional<Parity> parityFromIndex(int index);

}  // namespace selvane::serial
