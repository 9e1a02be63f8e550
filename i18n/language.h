#pragma once
// The two languages the program speaks. On its own, so that any layer may
// word its own texts in both without taking in the window's text tables.

namespace selvane::i18n {

enum class Language { English, Italian };

}  // namespace selvane::i18n
