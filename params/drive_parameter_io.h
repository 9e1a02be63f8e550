#pragma once
// The drive side of parameter entry over the drive link, the same for the
// window and the command-line tool: each register read or write is one
// transaction in the link's calling order, and a commit is a pulse of the
// store-parameters bit through the command flags (two read-modify-writes of
// the control word) followed by the alarm word read that refreshes the
// invalid-parameter marks.
#include <cstdint>
#include <functional>

#include "common/result.h"
#include "drive/drive_link.h"
#include "drive/identity.h"
#include "drive/live_readings.h"
#include "drive/motion_commands.h"
#include "params/entry.h"

namespace selvane::params {

class DriveParameterIo : public ParameterIo {
public:
    // readAlarmWord follows every commit (the window repaints its
    // indicators and marks from it); it reads through live, which keeps
    // the drive's judgement of its setup as last read.
    DriveParameterIo(drive::DriveLink& link, drive::MotionCommands& commands,
                     const drive::LiveReadings& live, std::function<Result()> readAlarmWord)
        : link_(link), commands_(commands), live_(live), readAlarmWord_(std::move(readAlarmWord)) {}

    Result readRegister(drive::Reg reg, int32_t& value) override;
    Result writeRegister(drive::Reg reg, int32_t value) override;
    Result storeParameters() override;
    std::optional<drive::SetupJudgement> setupJudgement() override {
        return live_.setupJudgement();
    }
    Result readSetupJudgement() override { return readAlarmWord_(); }

protected:
    drive::DriveLink& link() { return link_; }

private:
    drive::DriveLink& link_;
    drive::MotionCommands& commands_;
    const drive::LiveReadings& live_;
    std::function<Result()> readAlarmWord_;
};

// What the rules need to know of the connected drive, from its identity and
// the register map of its layout.
EntryContext entryContextOf(const drive::DeviceIdentity& identity, const drive::RegisterMap& map);

}  // namespace selvane::params
