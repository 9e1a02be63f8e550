#include "form/line_file.h"

#include <algorithm>
#include <filesystem>

#include "common/file_access.h"
#include "common/strict_int.h"
#include "form/link_texts.h"

namespace selvane::form {
namespace {

constexpr std::string_view kGroup = "[connection]";
// A settings file is a few lines; anything larger is not one.
constexpr uint64_t kSizeLimit = 64 * 1024;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::string formatSavedLine(const SavedLine& line) {
    return std::string(kGroup) + "\nport=" + line.port +
           "\nbaudRate=" + std::to_string(line.baudRate) +
           "\nparity=" + parityName(line.parityIndex) + "\nnodeId=" + std::to_string(line.nodeId) +
           "\n";
}

std::optional<SavedLine> parseSavedLine(std::string_view text) {
    SavedLine line;
    bool inGroup = false;
    bool hasPort = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view l = trimmed(raw);
        if (l.empty() || l.front() == ';' || l.front() == '#') continue;
        if (l.front() == '[') {
            inGroup = l == kGroup;
            continue;
        }
        const std::size_t eq = l.find('=');
        if (!inGroup || eq == std::string_view::npos) continue;
        const std::string_view key = trimmed(l.substr(0, eq));
        std::string_view value = trimmed(l.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key == "port") {
            line.port = value;
            hasPort = !value.empty();
        } else if (key == "baudRate") {
            line.baudRate = static_cast<uint32_t>(std::max(0, tryParseInt(value).value_or(0)));
        } else if (key == "parity") {
            for (int i = 0; i <= 2; ++i)
                if (value == parityName(i)) line.parityIndex = i;
        } else if (key == "nodeId") {
            line.nodeId = tryParseInt(value).value_or(0);
        }
    }
    if (!hasPort) return std::nullopt;
    return line;
}

std::optional<SavedLine> FileLineMemory::load() {
    const SmallFileRead file = readSmallFile(path_, kSizeLimit);
    if (!file.ok) return std::nullopt;
    return parseSavedLine(file.bytes);
}

void FileLineMemory::save(const SavedLine& line) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    // Best effort: a line not remembered costs one choice at the next start.
    (void)replaceFileContents(path_, formatSavedLine(line));
}

}  // namespace selvane::form
