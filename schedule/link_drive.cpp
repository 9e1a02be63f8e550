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

Result LinkScheduleDrive::WriteTarget(int32_t target) {
    if (!link_.portOpen()) return drive::portNotOpen;
    if (!slotReady(link_, Reg::target, 2)) return modbus::REGISTER_NOT_AVAILABLE;
    const serial::LinkGuard held = link_.acquire();
    return link_.write(held, Reg::target, target);
}

Result LinkScheduleDrive::changeControlBit(uint16_t mask, bool set) {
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

Result LinkScheduleDrive::SetStartBit(bool on) { return changeControlBit(startBit, on); }

// The stop bit acts when 0: stopping clears it.
Result LinkScheduleDrive::SetStopBit(bool on) { return changeControlBit(stopBit, !on); }

StatusRead LinkScheduleDrive::ReadTargetReached() {
    if (!link_.portOpen()) return {drive::portNotOpen};
    if (!slotReady(link_, Reg::statusWord, 1)) return {modbus::REGISTER_NOT_AVAILABLE};
    const serial::LinkGuard held = link_.acquire();
    int32_t word = 0;
    const int32_t result = link_.read(held, Reg::statusWord, word);
    if (result != 0) return {result};
    const auto status = static_cast<uint16_t>(word);
    if (storeStatus_) storeStatus_(status);
    return {0, status};
}

Result LinkScheduleDrive::ReadAlarmWord(uint16_t& word) {
    if (!link_.portOpen()) return drive::portNotOpen;
    if (!slotReady(link_, Reg::alarmWord, 1)) return modbus::REGISTER_NOT_AVAILABLE;
    const serial::LinkGuard held = link_.acquire();
    int32_t value = 0;
    const int32_t result = link_.read(held, Reg::alarmWord, value);
    if (result == 0) word = static_cast<uint16_t>(value);
    return result;
}

}  // namespace selvane::schedule
