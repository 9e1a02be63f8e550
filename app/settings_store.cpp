#include "app/settings_store.h"

#include <QStandardPaths>

namespace selvane::app {
namespace {

// Where the platform's settings store keeps the program's settings:
// $XDG_CONFIG_HOME (else ~/.config), the maker's folder, the program's file.
std::string userSettingsPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (config + QStringLiteral("/Selvane/Selvane Setup.conf")).toStdString();
}

}  // namespace

SettingsLineMemory::SettingsLineMemory() : file_(userSettingsPath()) {}

}  // namespace selvane::app
