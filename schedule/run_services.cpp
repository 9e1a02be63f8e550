#include "schedule/run_services.h"

#include "common/clock.h"
#include "serial/link_flags.h"

namespace selvane::schedule {

void SystemSleeper::sleepMs(uint32_t ms) { selvane::sleepMs(ms); }

void LinkPollingHold::holdPolling(bool hold) { flags_.holdPolling(hold); }

void StepProgress::ShowStepProgress(int32_t v) {
    if (v == 0) {
        visible = true;
        value = 0;
    } else if (v == -1) {
        visible = false;
    } else {
        value = v;
    }
}

}  // namespace selvane::schedule
