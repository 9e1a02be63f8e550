#pragma once
// The two modal dialogs the window logic fills with plain data: a list to
// pick a line from (with a way out to a file chooser), and a table of
// changes with a yes/no question. They show what they are given and return
// the user's answer; nothing is decided here.
#include <QDialog>
#include <memory>
#include <optional>

#include "ui/choices.h"

namespace selvane::app {

// The change table as a dialog, not yet shown (the screenshots render it
// without running it).
std::unique_ptr<QDialog> makeChangeDialog(QWidget* parent, const ui::ChangeConfirmation& changes);

// Runs the change table; true for Yes.
bool runChangeDialog(QWidget* parent, const ui::ChangeConfirmation& changes);

// Runs the list; the index of the line picked, -1 for the other button, or
// nothing when cancelled.
std::optional<int> runListDialog(QWidget* parent, const ui::ListChoice& choice);

}  // namespace selvane::app
