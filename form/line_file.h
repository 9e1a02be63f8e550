#pragma once
// The remembered line kept in a small settings file a person can read, in
// the INI form the platform's settings store uses:
//
//     [connection]
//     port=/dev/serial/by-id/usb-adapter-if00
//     baudRate=19200
//     parity=ODD
//     nodeId=17
//
// The file is replaced the program's one way (common/file_access.h): a power
// cut or a full disk never leaves it half written.
#include <optional>
#include <string>
#include <string_view>

#include "form/line_memory.h"

namespace selvane::form {

std::string formatSavedLine(const SavedLine& line);
// Nothing when the text holds no port in its [connection] group. Other
// groups and keys are ignored; a value in double quotes loses them.
std::optional<SavedLine> parseSavedLine(std::string_view text);

class FileLineMemory : public LineMemory {
public:
    explicit FileLineMemory(std::string path) : path_(std::move(path)) {}
    std::optional<SavedLine> load() override;
    // Creates the file's folder when it is missing. A line that cannot be
    // saved is not remembered: the next start preselects as without it.
    void save(const SavedLine& line) override;

private:
    std::string path_;
};

}  // namespace selvane::form
