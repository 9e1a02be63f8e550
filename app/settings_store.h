#pragma once
// The line that last reached a drive, kept between runs in the user's
// settings file (on Linux ~/.config/Selvane/Selvane Setup.conf, where the
// platform's settings store keeps it), written the program's one way
// (form/line_file.h) rather than by the platform's store.
#include <QString>
#include <optional>

#include "form/line_file.h"

namespace selvane::app {

class SettingsLineMemory : public form::LineMemory {
public:
    // The user's own settings of the program.
    SettingsLineMemory();
    // A settings file of its own (an INI file at path), for tests.
    explicit SettingsLineMemory(const QString& path) : file_(path.toStdString()) {}

    std::optional<form::SavedLine> load() override { return file_.load(); }
    void save(const form::SavedLine& line) override { file_.save(line); }

private:
    form::FileLineMemory file_;
};

}  // namespace selvane::app
