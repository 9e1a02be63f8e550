#include "cli/trace_writer.h"

#include <ostream>

#include "drive/traffic_log.h"

namespace selvane::cli {

void TraceWriter::transaction(const modbus::TransactionTrace& trace) {
    const std::lock_guard lock(mutex_);
    if (trace.verdict == modbus::Verdict::LateDiscarded) ++late_;
    drive::TrafficEntry e;
    e.trace = trace;
    e.profile = static_cast<int8_t>(profile_.load());
    e.number = ++number_;
    err_ << "trace " << drive::traceLine(e) << std::endl;
}

}  // namespace selvane::cli
