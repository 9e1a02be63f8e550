#include "drive/identification.h"

namespace selvane::drive {
namespace {

// Reads the software version with the new layout's map; the lock is held.
int32_t readSwVersion(DriveLink& link, const serial::LinkGuard& held, DeviceIdentity& id) {
    int32_t version = 0;
    const int32_t result = link.read(held, Reg::swVersion, version);
    if (result == 0) {
        id.swVersionWord = static_cast<uint16_t>(version);
        id.swVersionText = versionText(id.swVersionWord);
    }
    return result;
}

// What every identification resets before it reads: a failed one never
// leaves the model or interface of the drive before.
void resetIdentity(DeviceIdentity& id) {
    id.swVersionWord = 0xFFFF;
    id.idWord = 0xFFFF;
    id.interfaceCode = -1;
    id.powerIndex = 0;
    id.modelIndex = -1;
}

}  // namespace

int32_t identifyDrive(DriveLink& link, DeviceIdentity& id, IdentifyObserver& observer) {
    if (!link.portOpen()) {
        resetIdentity(id);
        link.map.clear();
        return portNotOpen;
    }
    serial::LinkGuard held = link.acquire();
    if (!held) return linkUnavailable;
    resetIdentity(id);

    bool decoded = false;
    int32_t word = 0;
    int32_t result = link.readAt(held, 4, profile1IdRegister, 1, word);
    if (result == 0) {
        id.deviceProfile = 1;
        decodeProfile1Word(static_cast<uint16_t>(word), id);
        observer.showGearRatio(std::to_string(id.gearRatio));
        link.map.fill(1);
        decoded = true;
        result = readSwVersion(link, held, id);
        if (result == 0 && id.gearIndex < 0) result = gearRatioUnknown;
        held.release();
    } else {
        // No layout-1 identification word: a layout-0 drive, or none at all.
        id.deviceProfile = 0;
        result = link.readAt(held, 4, profile0IdRegister, 1, word);
        if (result == 0) {
            decodeProfile0Word(static_cast<uint16_t>(word), id);
            link.map.fill(0);
            decoded = true;
            result = readSwVersion(link, held, id);
        }
        held.release();
        if (result == 0) result = readGearRatio(link, id, observer);
    }
    if (result != 0) link.map.clear();
    // The window adapts its pages only now: it processes events on the way,
    // and no event may be handled while this thread holds the link.
    if (decoded) observer.profileApplied();
    return result;
}

int32_t readGearRatio(DriveLink& link, DeviceIdentity& id, IdentifyObserver& observer) {
    if (!link.portOpen()) return portNotOpen;
    serial::LinkGuard held = link.acquire();
    int32_t ratio = 0;
    const int32_t result = link.read(held, Reg::gearRatio, ratio);
    if (result != 0) {
        held.release();
        observer.showGearRatio(" - - - ");
        return result;
    }
    held.release();
    id.gearRatio = ratio & 0xFFFF;
    bool inList = false;
    id.gearIndex = gearIndexOf(id.modelIndex, id.gearRatio, inList);
    observer.showGearRatio(std::to_string(id.gearRatio));
    // A ratio this model does not have: not a drive we know.
    return inList ? 0 : gearRatioUnknown;
}

InfoText buildInfoText(const DeviceIdentity& id, const InfoLabels& labels) {
    InfoText out;
    out.modelLine = labels.model + modelName(id.modelIndex, id.brakeVariant != 0);
    std::string& t = out.text;
    t = out.modelLine;
    if (id.modelIndex == 4) {
        t += powerText(id.powerIndex) + "\n\n";
    } else {
        t += "\n" + labels.gearRatio + std::to_string(id.gearRatio);
    }
    t += "\n" + labels.interface + interfaceName(id.interfaceCode);
    t += "\nHW Version: " + id.hwVersionText + "\nSW Version: " + id.swVersionText;
    t += "\n\n\n\nInterf. Rev. V3.1.0.3";
    return out;
}

}  // namespace selvane::drive
