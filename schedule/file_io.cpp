#include "schedule/file_io.h"

#include <cstring>
#include <filesystem>
#include <utility>

#include "common/file_access.h"
#include "i18n/messages.h"

namespace selvane::schedule {
namespace {

std::string reasonOf(int error) { return std::strerror(error); }

using Failure = FileOutcome::Failure;
using SaveStep = FileOutcome::SaveStep;

// A failed outcome with its English sentence.
FileOutcome failure(FileOutcome out) {
    out.ok = false;
    out.message = out.describe(i18n::Language::English);
    return out;
}

FileOutcome failed(const std::string& path, SaveStep step, int error) {
    FileOutcome out;
    out.failure = Failure::NotSaved;
    out.path = path;
    out.saveStep = step;
    out.systemError = error;
    return failure(std::move(out));
}

FileOutcome notRead(Failure kind, const std::string& path, int error) {
    FileOutcome out;
    out.failure = kind;
    out.path = path;
    out.systemError = error;
    return failure(std::move(out));
}

FileOutcome notRegular(const std::string& path, SmallFileRead::Kind kind) {
    using K = SmallFileRead::Kind;
    FileOutcome out;
    out.failure = Failure::NotRegularFile;
    out.path = path;
    switch (kind) {
        case K::Folder: out.fileKind = FileOutcome::FileKind::Folder; break;
        case K::Pipe: out.fileKind = FileOutcome::FileKind::Pipe; break;
        case K::Device: out.fileKind = FileOutcome::FileKind::Device; break;
        case K::Socket: out.fileKind = FileOutcome::FileKind::Socket; break;
        case K::Regular:
        case K::Other: out.fileKind = FileOutcome::FileKind::Other; break;
    }
    return failure(std::move(out));
}

i18n::Message fileKindMessage(FileOutcome::FileKind kind) {
    switch (kind) {
        case FileOutcome::FileKind::Folder: return i18n::Message::fileKindFolder;
        case FileOutcome::FileKind::Pipe: return i18n::Message::fileKindPipe;
        case FileOutcome::FileKind::Device: return i18n::Message::fileKindDevice;
        case FileOutcome::FileKind::Socket: return i18n::Message::fileKindSocket;
        case FileOutcome::FileKind::Other: break;
    }
    return i18n::Message::fileKindOther;
}

i18n::Message saveStepMessage(SaveStep step) {
    switch (step) {
        case SaveStep::NoFileName: return i18n::Message::saveNoFileName;
        case SaveStep::Create: return i18n::Message::saveCannotCreate;
        case SaveStep::Write: return i18n::Message::saveWriteFailed;
        case SaveStep::Sync: return i18n::Message::saveSyncFailed;
        case SaveStep::Replace: break;
    }
    return i18n::Message::saveCannotReplace;
}

}  // namespace

std::string FileOutcome::describe(i18n::Language language) const {
    using i18n::Message;
    switch (failure) {
        case Failure::None: return {};
        case Failure::CannotOpen:
            return i18n::message(language, Message::scheduleFileNotOpened,
                                 {path, reasonOf(systemError)});
        case Failure::CannotRead:
            return i18n::message(language, Message::scheduleFileNotRead,
                                 {path, reasonOf(systemError)});
        case Failure::Malformed:
            return i18n::message(language, Message::scheduleFileMalformed,
                                 {path, problem.message(language)});
        case Failure::NotRegularFile:
            return i18n::message(language, Message::scheduleFileNotRegular,
                                 {path, i18n::message(language, fileKindMessage(fileKind))});
        case Failure::NotSaved: break;
    }
    return i18n::message(
        language, Message::scheduleNotSaved,
        {path, i18n::message(language, saveStepMessage(saveStep)), reasonOf(systemError)});
}

std::string LastScheduleFile::folder() const {
    return std::filesystem::path(path_).parent_path().string();
}

FileOutcome replaceFile(const std::string& path, const std::string& bytes) {
    const ReplaceOutcome replaced = replaceFileContents(path, bytes);
    if (replaced.ok) {
        FileOutcome done;
        done.ok = true;
        done.path = path;
        return done;
    }
    using Step = ReplaceOutcome::Step;
    SaveStep step = SaveStep::Write;
    switch (replaced.step) {
        case Step::NoFileName: step = SaveStep::NoFileName; break;
        case Step::FollowLink:
        case Step::Create: step = SaveStep::Create; break;
        case Step::None:
        case Step::Write: step = SaveStep::Write; break;
        case Step::Sync:
        case Step::SyncFolder: step = SaveStep::Sync; break;
        case Step::Replace: step = SaveStep::Replace; break;
    }
    return failed(path, step, replaced.systemError);
}

FileOutcome saveSchedule(const std::string& path, const ScheduleEditor& editor) {
    return replaceFile(path, formatSchedule(editor));
}

FileOutcome loadSchedule(const std::string& path, ScheduleEditor& editor, ScheduleReader& reader) {
    // A well-formed schedule ends within its first 400 bytes; what follows
    // "END" is never looked at, so a large file is not read whole. Only a
    // regular file is read: a named pipe or a device is refused unopened.
    const SmallFileRead file = readFileStart(path, 4096);
    using F = SmallFileRead::Failure;
    switch (file.failure) {
        case F::None:
        case F::TooLarge: break;
        case F::CannotOpen: return notRead(Failure::CannotOpen, path, file.systemError);
        case F::CannotRead: return notRead(Failure::CannotRead, path, file.systemError);
        case F::NotRegularFile: return notRegular(path, file.kind);
    }
    const std::string& bytes = file.bytes;

    // Only a well-formed file changes the schedule: a malformed one leaves
    // what was composed as it was.
    const ReadOutcome read = reader.read(bytes);
    if (!read.values) {
        FileOutcome out;
        out.failure = Failure::Malformed;
        out.path = path;
        out.problem = read.problem;
        return failure(std::move(out));
    }
    editor.load(*read.values);  // the cleared editor, then the file's steps
    FileOutcome done;
    done.ok = true;
    done.path = path;
    return done;
}

}  // namespace selvane::schedule
