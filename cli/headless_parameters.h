#pragma once
// The parameter entry and read-back of the parameter pages, without a
// window: registers and commits through the session's link as the window
// makes them (params/drive_parameter_io.h), and fields that hold text for the
// entry to read and nothing else.
#include <map>
#include <string>
#include <utility>

#include "cli/drive_session.h"
#include "common/result.h"
#include "params/drive_parameter_io.h"

namespace selvane::cli {

class HeadlessParameters : public params::DriveParameterIo {
public:
    explicit HeadlessParameters(DriveSession& session)
        : DriveParameterIo(session.link, session.commands, session.live,
                           [&session] { return session.live.readAlarmWord(); }) {}

    // The commit pulse, noting a write of it or the alarm-word read after it
    // that failed: the drive's verdict on the values is then unknown.
    Result storeParameters() override {
        const Result result = DriveParameterIo::storeParameters();
        noteCommit(result);
        return result;
    }
    // The first commit failure since the last call (0: none), cleared.
    Result takeCommitFailure() { return std::exchange(commitFailure_, 0); }

    // What a field holds, as if typed into it.
    void type(ui::Control field, const std::string& text) { fields_[field] = text; }

    std::string text(ui::Control c) override;
    void setText(ui::Control c, const std::string& text) override;
    void setVisible(ui::Control, bool) override {}
    void showConversionError(ui::Control, const std::string& message) override {
        conversionError_ = message;
    }
    const std::string& conversionError() const { return conversionError_; }

private:
    void noteCommit(Result result) {
        if (commitFailure_ == 0) commitFailure_ = result;
    }

    int32_t commitFailure_ = 0;
    std::map<ui::Control, std::string> fields_;
    std::string conversionError_;
};

}  // namespace selvane::cli
