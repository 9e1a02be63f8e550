#include "app/settings_store.h"

#include <QSettings>
#include <memory>

#include "form/link_texts.h"

namespace selvane::app {
namespace {

// The group and keys in the store; values are written as a person reads them.
const QString kPort = QStringLiteral("connection/port");
const QString kBaudRate = QStringLiteral("connection/baudRate");
const QString kParity = QStringLiteral("connection/parity");
const QString kNodeId = QStringLiteral("connection/nodeId");

std::unique_ptr<QSettings> open(const QString& path) {
    if (!path.isEmpty()) return std::make_unique<QSettings>(path, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Selvane"), QStringLiteral("Selvane Setup"));
}

}  // namespace

std::optional<form::SavedLine> SettingsLineMemory::load() {
    const std::unique_ptr<QSettings> settings = open(path_);
    if (!settings->contains(kPort)) return std::nullopt;
    form::SavedLine line;
    line.port = settings->value(kPort).toString().toStdString();
    line.baudRate = settings->value(kBaudRate).toUInt();
    const QString parity = settings->value(kParity).toString();
    for (int i = 0; i <= 2; ++i)
        if (parity == QLatin1String(form::parityName(i))) line.parityIndex = i;
    line.nodeId = settings->value(kNodeId).toInt();
    return line;
}

void SettingsLineMemory::save(const form::SavedLine& line) {
    const std::unique_ptr<QSettings> settings = open(path_);
    settings->setValue(kPort, QString::fromStdString(line.port));
    settings->setValue(kBaudRate, line.baudRate);
    settings->setValue(kParity, QLatin1String(form::parityName(line.parityIndex)));
    settings->setValue(kNodeId, line.nodeId);
    settings->sync();
}

}  // namespace selvane::app
