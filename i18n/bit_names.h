#pragma once
// The names of the set bits of the status and alarm words, as the labels
// beside the window's indicators say them, in either language.
#include <cstdint>
#include <string>

#include "i18n/texts.h"

namespace selvane::i18n {

// "Axis in position, Axis enable" for a status word 0x0005; a bit that has no
// indicator is "bit N"; empty when no bit is set.
std::string statusBitNames(uint16_t word, Language language);
std::string alarmBitNames(uint16_t word, Language language);

}  // namespace selvane::i18n
