#pragma once
// selvane-cli firmware: checking an image, and uploading it to the drive's
// boot loader through the same upload as the window's firmware page.
#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"

namespace selvane::cli {

// How long the drive is given to restart into its boot loader after the boot
// request, before the first record goes out.
constexpr int bootRestartMs = 500;

// Reads "check FILE" or "upload FILE [--boot] [--boot-code CODE]" (the words
// after "firmware") into the options; false with a message otherwise.
bool readFirmwareWords(const CommandDef& self, const std::vector<std::string>& words,
                       CliOptions& options, std::string& error);

// firmware check: scans the image as the upload will and prints its records,
// the bytes it sends and skips, and every problem. 0 when it can be sent,
// 1 when it cannot (or cannot be read).
int firmwareCheck(const std::string& file, std::ostream& out, std::ostream& err);
// The same for the command line's FILE.
int firmwareCheckCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                         const std::atomic<bool>* interrupted);

// Exit status of an upload whose every record the boot loader took, after
// which the drive does not answer its identification.
constexpr int exitNotBack = 3;

// firmware upload: the image is read and checked whole before anything is
// sent, the boot request included. 0 only when every record was acknowledged
// and the drive answers again afterwards (its software version printed);
// exitNotBack when it does not; 1 when nothing could be sent or a record
// failed (or was answered out of step); exitInterrupted when interrupted
// stopped it after the current record.
int firmwareUpload(const CliOptions& options, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupted);

}  // namespace selvane::cli
