#pragma once
// What the window logic shows in two modal dialogs beyond the plain file
// choosers: a pick from a list (with a way out to a file chooser), and a
// table of changes to confirm. Plain data: the logic fills it in the
// window's language, the window only lays it out.
#include <string>
#include <vector>

namespace selvane::ui {

// A list to pick one line from. The answer is the index of the line picked,
// -1 for the other button (when it has a text), or none when cancelled.
struct ListChoice {
    std::string title;
    std::string prompt;
    std::vector<std::string> items;
    std::string pickButton;
    std::string otherButton;  // empty: no such button
    std::string cancelButton;
};

// One row of a change table: what changes, its value now and its value after.
struct ChangeRow {
    std::string name;
    std::string now;
    std::string after;
    friend bool operator==(const ChangeRow&, const ChangeRow&) = default;
};

// A table of changes and a question under it; the answer is yes or no
// (the default).
struct ChangeConfirmation {
    std::string title;
    std::string heading;  // above the table
    std::string nameColumn, nowColumn, afterColumn;
    std::vector<ChangeRow> rows;
    std::string note;  // under the table (what is not changed)
    std::string question;
    std::string yesButton;
    std::string noButton;
};

}  // namespace selvane::ui
