#include "ui/file_dialog.h"

namespace selvane::ui {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

}  // namespace

std::vector<FileFilter> parseFileFilter(std::string_view filter) {
    std::vector<FileFilter> out;
    if (filter.empty()) return out;
    const std::vector<std::string_view> parts = split(filter, '|');
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        FileFilter f;
        f.description = std::string(parts[i]);
        if (i + 1 < parts.size())
            for (const std::string_view p : split(parts[i + 1], ';'))
                if (!p.empty()) f.patterns.emplace_back(p);
        if (f.patterns.empty()) f.patterns.emplace_back("*");
        out.push_back(std::move(f));
    }
    return out;
}

std::string withDefaultExtension(const std::string& path, const std::string& extension) {
    if (extension.empty()) return path;
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (path.find('.', nameStart) != std::string::npos || nameStart == path.size()) return path;
    return path + "." + extension;
}

}  // namespace selvane::ui
