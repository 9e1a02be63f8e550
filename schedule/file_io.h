#pragma once
// SAVE and LOAD of the schedule page, after the user has chosen a file, and
// the one path both remember.
#include <string>

#include "schedule/editor.h"
#include "schedule/file_format.h"

namespace selvane::schedule {

// The file dialogs: default extension and filters as "caption|pattern|...".
constexpr const char* scheduleFileExtension = "dat";
constexpr const char* saveDialogFilter = "Data files: *.dat|*.dat|All files|*.*";
constexpr const char* openDialogFilter = "Data files: (*.dat)|*.dat|All files|*.*";

// The schedule file last saved or opened while the program runs (it is not
// stored); both dialogs start in its folder.
class LastScheduleFile {
public:
    const std::string& path() const { return path_; }
    // The folder part of the path; empty for a bare name.
    std::string folder() const;
    // A dialog was confirmed with this path (a cancelled one changes nothing).
    void chosen(std::string path) { path_ = std::move(path); }

private:
    std::string path_ = "Schedule.dat";
};

struct FileOutcome {
    enum class Failure : uint8_t {
        None,
        CannotOpen,
        CannotRead,
        NotRegularFile,  // a folder, a named pipe, a device: refused unread
        Malformed,
        NotSaved
    };
    // What a path that is not a regular file names.
    enum class FileKind : uint8_t { Folder, Pipe, Device, Socket, Other };
    // The step of a save that failed.
    enum class SaveStep : uint8_t { NoFileName, Create, Write, Sync, Replace };

    bool ok = false;
    Failure failure = Failure::None;
    std::string path;
    int systemError = 0;                  // errno of a failed open, read or save step
    FileKind fileKind = FileKind::Other;  // for NotRegularFile
    SaveStep saveStep = SaveStep::Write;
    FileProblem problem;  // of a malformed file
    // Why not, in a sentence for the user, in English; empty on success.
    std::string message;

    // The sentence in a language; empty on success.
    std::string describe(i18n::Language language) const;
};

// Writes the page's schedule. The bytes go to a new file in the same folder,
// which replaces the target only once it is completely written, so a failed
// save leaves the previous file as it was (and no stray file behind).
FileOutcome saveSchedule(const std::string& path, const ScheduleEditor& editor);

// Reads a schedule file onto the page. A file that cannot be read changes
// nothing, nor does a path that is not a regular file (it is refused without
// waiting: a named pipe with no writer would hold the open for good); nor
// does a malformed one, which says which line was wrong, what it should have
// held and, for a file with Windows line ends, that cause.
FileOutcome loadSchedule(const std::string& path, ScheduleEditor& editor, ScheduleReader& reader);

// The bytes to the file, replacing it only when all of them are on disk (the
// program's one way of replacing a file, common/file_access.h).
FileOutcome replaceFile(const std::string& path, const std::string& bytes);

}  // namespace selvane::schedule
