#include "schedule/link_drive.h"

#include "modbus/transaction.h"

namespace selvane::schedule {
namespace {

using drive::Reg;

// The layout of an identified drive gives the target two registers and the
// control and status words one each. Before identification the map is
// empty, and a request from it would land on register 0: send nothing.
bool slotReady(const drive::DriveLink& link, Reg r, uint8_t count) {
    return link.map[r].count == count;
}

}  // namespace

int32_t LinkScheduleDrive::WriteTarget(int32_t target) {
    if (!link_.portOpen()) return drive::portNotOpen;
    if (!slotReady(link_, Reg::target, 2)) return modbus::REGISTER_NOT_AVAILABLE;
    const serial::LinkGuard held = link_.acquire();
    return link_.write(held, Reg::target, target);
}

int32_t LinkScheduleDrive::changeControlBit(uint16_t mask, bool set) {
    if (!link_.portOpen()) return drive::portNotOpen;
    if (!slotReady(link_, Reg::controlWord, 1)) return modbus::REGISTER_NOT_AVAILABLE;
    const serial::LinkGuard held = link_.acquire();
    int32_t word = 0;
    const int32_t read = link_.read(held, Reg::controlWord, word);
    if (read != 0) return read;
    const auto w = static_cast<uint16_t>(word);
    lastControlWord_.store(w);
    const uint16_t changed = set ? static_cast<uint16_t>(w | mask)
                                 : static_cast<uint16_t>(w & static_cast<uint16_t>(~mask));
    return link_.write(held, Reg::controlWord, changed);
}

int32_t LinkScheduleDrive::SetStartBit(bool on) { return changeControlBit(startBit, on); }

// The stop bit acts when 0: stopping clears it.
int32_t LinkScheduleDrive::SetStopBit(bool on) { return changeControlBit(stopBit, !on); }

bool LinkScheduleDrive::ReadTargetReached() {
    if (!link_.portOpen() || !slotReady(link_, Reg::statusWord, 1)) return false;
    const serial::LinkGuard held = link_.acquire();
    int32_t word = 0;
    if (link_.read(held, Reg::statusWord, word) != 0) return false;
    const auto status = static_cast<uint16_t>(word);
    if (storeStatus_) storeStatus_(status);
    return (status & targetReachedBit) != 0;
}

}  // namespace selvane::schedule
