#include "serial/open_line.h"

namespace selvane::serial {

int32_t openWithLine(SerialLink& link, const std::string& name, uint32_t baudRate, Parity parity) {
    const int port = SerialLink::activePort;
    link.record(port).name = name;
    if (link.openPort(port) != 0) {
        link.record(port).name.clear();
        return err::openFailed;
    }
    link.setBaudRate(baudRate, port);
    link.setByteSize(8, port);
    link.setStopBits(0, port);
    link.setParity(parity, port);
    return 0;
}

}  // namespace selvane::serial
