#pragma once
// The connection settings that last reached a drive, kept between runs by
// the program (the platform's settings store) and preselected at the next
// start. The logic sees the store only through this interface.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/view.h"

namespace selvane::form {

struct SavedLine {
    std::string port;       // as it was chosen: "ttyUSB0" or a path
    uint32_t baudRate = 0;  // 9600 or 19200
    int parityIndex = -1;   // 0 none, 1 odd, 2 even
    int nodeId = 0;         // 1..247
    bool operator==(const SavedLine&) const = default;
};

class LineMemory {
public:
    virtual ~LineMemory() = default;
    // What was saved last, or nothing.
    virtual std::optional<SavedLine> load() = 0;
    virtual void save(const SavedLine& line) = 0;
};

// Preselects what was saved on the connection page: the port when it is
// listed (else the choice stays on its first item), the baud rate, parity and
// node id each when it is one the page offers (else that choice stays too).
void preselectSavedLine(ui::View& view, const std::vector<std::string>& portList,
                        const SavedLine& saved);

}  // namespace selvane::form
