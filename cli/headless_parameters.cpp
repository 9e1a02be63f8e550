#include "cli/headless_parameters.h"

namespace selvane::cli {

HeadlessParameters::HeadlessParameters(DriveSession& session)
    : DriveParameterIo(session.link, session.commands, session.live,
                       [&session] { return session.live.readAlarmWord(); }) {}

}  // namespace selvane::cli
