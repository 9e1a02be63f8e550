#pragma once
// The one way this program writes a field of a CSV file: as it stands, or in
// double quotes (a quote inside doubled) when it holds a comma, a quote or a
// line end, so that any text reads back as one field in a spreadsheet.
#include <string>

namespace selvane {

std::string csvField(const std::string& text);

}  // namespace selvane
