#include "cli/interrupt_signals.h"

#include <signal.h>

namespace selvane::cli {
namespace {

// A handler can reach nothing but a lock-free atomic of static duration.
std::atomic<bool>* caught = nullptr;

void onInterrupt(int) {
    if (caught != nullptr) caught->store(true);
}

}  // namespace

void catchInterruptSignals(std::atomic<bool>& flag) {
    caught = &flag;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int s : interruptSignals) sigaction(s, &action, nullptr);
}

}  // namespace selvane::cli
