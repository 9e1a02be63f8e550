#include "firmware/boot_request.h"

#include <algorithm>

#include "drive/register_map.h"
#include "modbus/transaction.h"

namespace selvane::firmware {

modbus::ModbusRequest bootModeRequest(const BootCode& code) {
    modbus::ModbusRequest request;
    request.functionCode = 16;
    request.startRegister = drive::bootModeRequestRegister;
    request.count = 2;
    std::copy(code.bytes().begin(), code.bytes().end(), request.data.begin());
    return request;
}

Result sendBootRequest(serial::SerialLink& link, uint8_t node, const BootCode& code, int port) {
    if (!link.isOpen(port)) return -1;
    const modbus::ModbusRequest request = bootModeRequest(code);
    const serial::LinkGuard held = link.flags().acquire();
    if (!held) return linkNotTaken;
    return modbus::modbusTransaction(link, node, request, port);
}

}  // namespace selvane::firmware
