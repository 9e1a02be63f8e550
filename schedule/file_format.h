#pragma once
// Schedule files: plain 8-bit text, LF line ends (no CR), one field per line,
// each a fixed case-sensitive prefix and its value, in this order:
//
//   Loop: NO
//   Schedule count: 2
//   Target1: 1000
//   Timer1: 5
//   Target2: -2000
//   Timer2: 0
//   END
//
// "Loop: YES" or "Loop: NO"; the count 1..6; a Target/Timer pair for each
// step 1..count (the step number one digit); "END" and a final LF. The reader
// needs the three bytes "END" right after the last step's line and reads
// nothing after them: a missing final LF, a CR LF or any other bytes there do
// not matter. Values are read like the C library's atol and are at most 19
// bytes long; the texts of the page are written as typed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/texts.h"
#include "schedule/editor.h"

namespace selvane::schedule {

// The longest value a field may hold.
constexpr std::size_t maxValueLength = 19;

// The bytes of the file for the page's schedule: the loop flag, the count
// and the texts of the shown steps.
std::string formatSchedule(const ScheduleEditor& editor);

// Where a file stopped being a schedule file.
struct FileProblem {
    // What that line should have held.
    enum class Expected : uint8_t {
        Prefix,      // the field's prefix ("Target1: ")
        YesOrNo,     // the loop value
        StepCount,   // a count of 1..6
        LineEnd,     // an LF before the end of the file
        ShortValue,  // a value of at most maxValueLength bytes
        End,         // "END"
    };
    int line = 0;  // 1-based
    Expected expected = Expected::Prefix;
    std::string prefix;  // for Prefix
    // The file has CR LF line ends (as Windows programs save text): the
    // likely cause, named in the message.
    bool windowsLineEnds = false;
    // "line 3: expected "Target1: "" in the language, and the cause when
    // the file was saved with Windows line ends.
    std::string message(i18n::Language language = i18n::Language::English) const;
};

struct ReadOutcome {
    std::optional<ScheduleValues> values;  // set for a well-formed file
    FileProblem problem;                   // why not, otherwise
};

// Leading white space, an optional sign, decimal digits up to the first
// other byte; no digits gives 0. A value beyond the 32-bit range gives the
// nearest limit.
int32_t atolValue(std::string_view text);

// Reads schedule files. It remembers the loop value of the last file whose
// loop line it read: a file that does not begin with "Loop: " is read on
// from its seventh byte and keeps that value (off until a loop line has been
// read), as the drive's files have always been read.
class ScheduleReader {
public:
    ReadOutcome read(std::string_view bytes);
    bool rememberedLoop() const { return lastLoop_; }

private:
    ReadOutcome readFields(std::string_view bytes);
    bool lastLoop_ = false;
};

}  // namespace selvane::schedule
