#include "serial/parity.h"

namespace selvane::serial {

std::optional<Parity> parseParity(std::string_view name) {
    if (name == "none") return Parity::None;
    if (name == "odd") return Parity::Odd;
    if (name == "even") return Parity::Even;
    return std::nullopt;
}

std::string_view parityName(Parity parity) {
    switch (parity) {
        case Parity::None: return "none";
        case Parity::Odd: return "odd";
        case Parity::Even: return "even";
    }
    return "none";
}

std::optional<Parity> parityFromIndex(int index) {
    if (index < 0 || index > 2) return std::nullopt;
    return static_cast<Parity>(index);
}

}  // namespace selvane::serial
