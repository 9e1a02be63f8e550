#include "cli/headless_parameters.h"

namespace selvane::cli {

int32_t HeadlessParameters::readRegister(drive::Reg reg, int32_t& value) {
    return session_.link.read(reg, value);
}

int32_t HeadlessParameters::writeRegister(drive::Reg reg, int32_t value) {
    return session_.link.write(reg, value);
}

void HeadlessParameters::storeParameters() {
    drive::MotionCommands& c = session_.commands;
    c.flags.storeParams = true;
    c.write();
    c.flags.storeParams = false;
    c.write();
    session_.live.readAlarmWord();
}

std::string HeadlessParameters::text(ui::Control c) {
    const auto it = fields_.find(c);
    return it == fields_.end() ? std::string() : it->second;
}

void HeadlessParameters::setText(ui::Control c, const std::string& text) { fields_[c] = text; }

}  // namespace selvane::cli
