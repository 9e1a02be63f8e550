#pragma once
// The claim on a serial device that lasts from the first open to the last
// close, across every close and reopen in between (a line that went away with
// its adapter and is opened again): while we hold it, no other program that
// honours the system's convention for serial ports starts talking on the line.
//
// The convention is the lock file of the serial-port programs of Unix
// (minicom, picocom, the UUCP tools): a file named LCK..NAME in the system's
// lock folder (/run/lock, which Debian also calls /var/lock), NAME being the
// file name of the device as the program was given it, holding the
// claimant's pid in ASCII, ten characters wide, and a newline. A program that
// finds such a file whose pid is alive leaves the device alone; a file whose
// pid is dead is stale and may be removed. We claim the device under its own
// name (ttyUSB0, followed through any symlink) and, when it was given through
// a symlink of the system's under /dev, under that name too (a
// /dev/serial/by-id/... name, which stays the same when the adapter comes
// back as another ttyUSB): a program given either name finds the device
// taken.
//
// Each file of ours is written whole under a name of its own and then linked
// to LCK..NAME, which fails when the name exists: of two programs that claim
// at once exactly one wins. The winner also keeps an advisory lock (flock) on
// the file for as long as it holds the claim, so that another copy of this
// tool tells a live claim of ours from a stale one whatever pid it can see,
// and removes a stale one only while it holds that lock on the very file it
// examined.
//
// The lock folder is writable by every user on Debian (mode 1777). Where it is
// not (another system, a read-only or missing folder), or where a stale file
// of another user cannot be removed, that name is held without a file: the
// open descriptor's exclusive lock (PosixPortDriver::open) still keeps other
// programs out while the port is open, but not between a close and a reopen.
#include <memory>
#include <string>
#include <vector>

#include "serial/port_driver.h"

namespace selvane::serial {

// The lock folder of the system: /run/lock when it exists, else /var/lock.
std::string systemLockFolder();

// The lock files' names for a device path: {"LCK..ttyUSB0"} for /dev/ttyUSB0;
// {"LCK..ttyUSB0", "LCK..usb-FTDI_..."} for /dev/serial/by-id/usb-FTDI_...
// linking to it; {"LCK..5"} for /dev/pts/5 and for a symlink to it outside
// /dev. Empty when the path names nothing (a device that is gone, a dangling
// symlink).
std::vector<std::string> lockFileNamesFor(const std::string& devicePath);

// Claims the device by the convention in lockFolder. Returns the claim, or
// nullptr when another live program holds it: failure then says ExclusiveLock
// with that program as the holder (its pid from the lock file), or
// NoSuchDevice when the path names nothing.
std::unique_ptr<DeviceClaim> claimDevice(const std::string& devicePath,
                                         const std::string& lockFolder, OpenFailure& failure);

}  // namespace selvane::serial
