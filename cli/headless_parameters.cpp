#include "cli/headless_parameters.h"

namespace selvane::cli {

std::string HeadlessParameters::text(ui::Control c) {
    const auto it = fields_.find(c);
    return it == fields_.end() ? std::string() : it->second;
}

void HeadlessParameters::setText(ui::Control c, const std::string& text) { fields_[c] = text; }

}  // namespace selvane::cli
