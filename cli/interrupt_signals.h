#pragma once
// The signals that end a running command the way Ctrl-C does: SIGINT, SIGHUP
// (the terminal closed, a remote login dropped), SIGTERM, SIGQUIT and SIGPIPE
// (whoever read the output went away). Each only sets one flag, looked at
// between transactions, so that a jog or a move stops the axis, an upload
// ends after the record under way and a schedule run ends as by its STOP
// button, instead of the program dying with the axis moving. The same for
// every command that catches them.
#include <array>
#include <atomic>
#include <csignal>

namespace selvane::cli {

inline constexpr std::array<int, 5> interruptSignals = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE};

// Installs the handler for every one of interruptSignals; it sets flag. The
// flag must outlive the program's run (a static).
void catchInterruptSignals(std::atomic<bool>& flag);

}  // namespace selvane::cli
