#pragma once
// The one way this program replaces a file, and the one way it reads a small
// file the user names.
//
// Replacing: the bytes go to a new file beside the target (same folder, so
// the rename cannot cross file systems), which is written whole, synced to
// the disk, given the old file's permissions and renamed over the target;
// then the folder is synced, so that the rename itself survives a power cut.
// Until the rename the old file stays as it was; on any failure the new file
// is removed and nothing is left behind. A symbolic link is followed: the
// file it names is replaced and the link stays a link.
//
// Reading: only a regular file, refused before it is opened when the path
// names anything else (a folder, a named pipe, a device), and refused at once
// when it is larger than the caller's limit (a device such as /dev/zero
// never ends, a wrong file may be huge).
#include <cstdint>
#include <string>

namespace selvane {

struct ReplaceOutcome {
    // The step that failed.
    enum class Step : uint8_t {
        None,
        NoFileName,  // the path names a folder, not a file
        FollowLink,  // a symbolic link that could not be followed (a loop)
        Create,      // the new file could not be made beside the target
        Write,
        Sync,        // the bytes could not be synced to the disk
        Replace,     // the rename over the target failed
        SyncFolder,  // the file is in place, but its folder could not be synced
    };
    bool ok = false;
    Step step = Step::None;
    int systemError = 0;  // errno of the failed step
    // The file that was (or was to be) replaced: the path itself, or the
    // file a symbolic link at the path names.
    std::string target;
};

ReplaceOutcome replaceFileContents(const std::string& path, const std::string& bytes);

// "the file could not be written (No space left on device)": the failed step
// and the system's reason, in English.
std::string describeReplace(const ReplaceOutcome& outcome);

struct SmallFileRead {
    enum class Failure : uint8_t {
        None,
        CannotOpen,      // systemError says why
        CannotRead,      // systemError says why
        NotRegularFile,  // kind says what it is
        TooLarge,        // size says how large
    };
    enum class Kind : uint8_t { Regular, Folder, Pipe, Device, Socket, Other };
    bool ok = false;
    Failure failure = Failure::None;
    int systemError = 0;
    Kind kind = Kind::Regular;
    uint64_t size = 0;
    std::string bytes;
};

// Reads a regular file of at most maxBytes bytes whole.
SmallFileRead readSmallFile(const std::string& path, uint64_t maxBytes);

// Reads the first maxBytes bytes of a regular file of any length (a format
// whose end is known never needs what follows).
SmallFileRead readFileStart(const std::string& path, uint64_t maxBytes);

// "a folder, not a file", "larger than 65536 bytes (1048576)", "cannot be
// opened (Permission denied)": why the read failed, in English.
std::string describeRead(const SmallFileRead& read, uint64_t maxBytes);

}  // namespace selvane
