#pragma once
// The parameter entry and read-back of the parameter pages, without a
// window: registers through the session's link, the commit as the window
// makes it (a pulse of the store-parameters bit, then the alarm word read),
// and fields that hold text for the entry to read and nothing else.
#include <map>
#include <string>

#include "cli/drive_session.h"
#include "params/entry.h"

namespace selvane::cli {

class HeadlessParameters : public params::ParameterIo {
public:
    explicit HeadlessParameters(DriveSession& session) : session_(session) {}

    // What a field holds, as if typed into it.
    void type(ui::Control field, const std::string& text) { fields_[field] = text; }

    int32_t readRegister(drive::Reg reg, int32_t& value) override;
    int32_t writeRegister(drive::Reg reg, int32_t value) override;
    void storeParameters() override;
    std::string text(ui::Control c) override;
    void setText(ui::Control c, const std::string& text) override;
    void setVisible(ui::Control, bool) override {}
    void showConversionError(const std::string& message) override { conversionError_ = message; }

private:
    DriveSession& session_;
    std::map<ui::Control, std::string> fields_;
    std::string conversionError_;
};

}  // namespace selvane::cli
