#pragma once
// The drive side of parameter entry over the drive link, the same for the
// window and the command-line tool: each register read or write is one
// transaction in the link's calling order, and a commit is a pulse of the
// store-parameters bit through the command flags (two read-modify-writes of
// the control word) followed by the alarm word read that refreshes the
// invalid-parameter marks. The fields are the integrator's.
#include <cstdint>
#include <functional>

#include "drive/drive_link.h"
#include "drive/identity.h"
#include "drive/motion_commands.h"
#include "params/entry.h"

namespace selvane::params {

class DriveParameterIo : public ParameterIo {
public:
    // readAlarmWord follows every commit; the window repaints its
    // indicators and marks from it.
    DriveParameterIo(drive::DriveLink& link, drive::MotionCommands& commands,
                     std::function<void()> readAlarmWord)
        : link_(link), commands_(commands), readAlarmWord_(std::move(readAlarmWord)) {}

    int32_t readRegister(drive::Reg reg, int32_t& value) override;
    int32_t writeRegister(drive::Reg reg, int32_t value) override;
    void storeParameters() override;

protected:
    drive::DriveLink& link() { return link_; }

private:
    drive::DriveLink& link_;
    drive::MotionCommands& commands_;
    std::function<void()> readAlarmWord_;
};

// What the rules need to know of the connected drive, from its identity and
// the register map of its layout.
EntryContext entryContextOf(const drive::DeviceIdentity& identity, const drive::RegisterMap& map);

}  // namespace selvane::params
