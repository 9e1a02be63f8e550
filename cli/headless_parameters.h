#pragma once
// The register reads and writes and the commits of the parameter
// procedures (params/entry.h) over the session's link, as the window makes
// them (params/drive_parameter_io.h). What was entered is the command line's
// value, and the outcome is printed: no window fields are involved.
#include "cli/drive_session.h"
#include "params/drive_parameter_io.h"

namespace selvane::cli {

class HeadlessParameters : public params::DriveParameterIo {
public:
    explicit HeadlessParameters(DriveSession& session);
};

}  // namespace selvane::cli
