#pragma once
// The line that last reached a drive, kept in the platform's settings store
// (QSettings: on Linux ~/.config/Selvane/Selvane Setup.conf) between runs.
#include <QString>
#include <optional>

#include "form/line_memory.h"

namespace selvane::app {

class SettingsLineMemory : public form::LineMemory {
public:
    // The user's own settings of the program.
    SettingsLineMemory() = default;
    // A settings file of its own (an INI file at path), for tests.
    explicit SettingsLineMemory(QString path) : path_(std::move(path)) {}

    std::optional<form::SavedLine> load() override;
    void save(const form::SavedLine& line) override;

private:
    QString path_;
};

}  // namespace selvane::app
