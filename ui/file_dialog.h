#pragma once
// What the window logic tells a file chooser: the filter, the extension a
// saved name gets when it has none, and the folder to start in.
//
// The filter text is a list of pairs separated by '|': a description the user
// reads and the patterns it stands for, several patterns separated by ';':
//
//   "Firmware files: (*.bin)|*.bin|All files|*.*"
//   "Schedule (*.dat)|*.dat|All files|*.*"
#include <string>
#include <string_view>
#include <vector>

namespace selvane::ui {

struct FileDialog {
    std::string filter;
    std::string defaultExtension;  // without the dot ("dat"); empty: none
    std::string folder;            // empty: the current folder
};

struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;  // "*.bin"; a description without patterns gets "*"
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// The pairs of a filter text, in order; empty for an empty text.
std::vector<FileFilter> parseFileFilter(std::string_view filter);

// The path with ".extension" added when its file name has no extension (no
// dot after the last '/'); unchanged when the extension is empty.
std::string withDefaultExtension(const std::string& path, const std::string& extension);

}  // namespace selvane::ui
