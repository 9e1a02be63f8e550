#include "schedule/file_format.h"

#include <algorithm>
#include <limits>

#include "i18n/messages.h"

namespace selvane::schedule {
namespace {

std::string targetPrefix(int step) { return "Target" + std::to_string(step + 1) + ": "; }
std::string timerPrefix(int step) { return "Timer" + std::to_string(step + 1) + ": "; }

// The reading position in the file and the line it is in.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    int line() const { return line_; }

    // Consumes up to n bytes (fewer at the end of the file).
    std::string_view take(std::size_t n) {
        const std::string_view out = bytes_.substr(pos_, n);
        pos_ += out.size();
        return out;
    }

    // The bytes up to the next LF (or the end of the file), without
    // consuming them, and whether an LF ends them.
    std::string_view restOfLine(bool& lineEnds) const {
        const std::size_t lf = bytes_.find('\n', pos_);
        lineEnds = lf != std::string_view::npos;
        return bytes_.substr(pos_, lineEnds ? lf - pos_ : std::string_view::npos);
    }
    // Consumes a line of n bytes and its LF.
    void skipLine(std::size_t n) {
        pos_ += n + 1;
        ++line_;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// One field: the prefix, then its value up to the LF.
struct Field {
    enum class Result { Ok, WrongPrefix, NoLineEnd, TooLong } result;
    std::string_view value;
};

Field readField(Cursor& in, std::string_view prefix) {
    if (in.take(prefix.size()) != prefix) return {Field::Result::WrongPrefix, {}};
    bool lineEnds = false;
    const std::string_view value = in.restOfLine(lineEnds);
    if (value.size() > maxValueLength) return {Field::Result::TooLong, {}};
    if (!lineEnds) return {Field::Result::NoLineEnd, {}};
    in.skipLine(value.size());
    return {Field::Result::Ok, value};
}

FileProblem expecting(int line, FileProblem::Expected what) { return {line, what, {}}; }

FileProblem problemOf(const Field& f, int line, std::string_view prefix) {
    switch (f.result) {
        case Field::Result::NoLineEnd: return expecting(line, FileProblem::Expected::LineEnd);
        case Field::Result::TooLong: return expecting(line, FileProblem::Expected::ShortValue);
        default: return {line, FileProblem::Expected::Prefix, std::string(prefix)};
    }
}

}  // namespace

std::string FileProblem::message(i18n::Language language) const {
    using i18n::Message;
    std::string what;
    switch (expected) {
        case Expected::Prefix:
            what = i18n::message(language, Message::expectedPrefix, {prefix});
            break;
        case Expected::YesOrNo: what = i18n::message(language, Message::expectedYesOrNo); break;
        case Expected::StepCount:
            what = i18n::message(language, Message::expectedStepCount, {std::to_string(maxSteps)});
            break;
        case Expected::LineEnd: what = i18n::message(language, Message::expectedLineEnd); break;
        case Expected::ShortValue:
            what = i18n::message(language, Message::expectedShortValue,
                                 {std::to_string(maxValueLength)});
            break;
        case Expected::End: what = i18n::message(language, Message::expectedEnd); break;
    }
    const std::string where =
        i18n::message(language, Message::fileProblem, {std::to_string(line), what});
    return windowsLineEnds ? i18n::message(language, Message::fileWindowsLineEnds, {where}) : where;
}

int32_t atolValue(std::string_view text) {
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(limit, magnitude * 10 + (text[i] - '0'));
    if (negative) return static_cast<int32_t>(-magnitude);
    return static_cast<int32_t>(std::min(magnitude, limit - 1));
}

std::string formatSchedule(const ScheduleEditor& editor) {
    std::string out = editor.loop() ? "Loop: YES\n" : "Loop: NO\n";
    out += "Schedule count: " + std::to_string(editor.stepCount()) + "\n";
    for (int step = 0; step < maxSteps && editor.stepShown(step); ++step) {
        out += targetPrefix(step) + editor.targetText(step) + "\n";
        out += timerPrefix(step) + editor.waitText(step) + "\n";
    }
    out += "END\n";
    return out;
}

ReadOutcome ScheduleReader::read(std::string_view bytes) {
    ReadOutcome out = readFields(bytes);
    // A file whose lines end in CR LF fails at its first line ("YES" with a
    // CR after it is not "YES"); say why rather than only where.
    if (!out.values) out.problem.windowsLineEnds = bytes.find("\r\n") != std::string_view::npos;
    return out;
}

ReadOutcome ScheduleReader::readFields(std::string_view bytes) {
    Cursor in(bytes);
    ScheduleValues v;
    v.loop = lastLoop_;

    // A first line that is not a loop line is skipped over its first six
    // bytes only, and the loop value stays the last one read.
    constexpr std::string_view loopPrefix = "Loop: ";
    int line = in.line();
    Field f = readField(in, loopPrefix);
    if (f.result == Field::Result::Ok) {
        if (f.value != "YES" && f.value != "NO")
            return {std::nullopt, expecting(line, FileProblem::Expected::YesOrNo)};
        v.loop = lastLoop_ = f.value == "YES";
    } else if (f.result != Field::Result::WrongPrefix) {
        return {std::nullopt, problemOf(f, line, loopPrefix)};
    }

    constexpr std::string_view countPrefix = "Schedule count: ";
    line = in.line();
    f = readField(in, countPrefix);
    if (f.result != Field::Result::Ok) return {std::nullopt, problemOf(f, line, countPrefix)};
    v.count = atolValue(f.value);
    if (v.count < 1 || v.count > maxSteps)
        return {std::nullopt, expecting(line, FileProblem::Expected::StepCount)};

    for (int step = 0; step < v.count; ++step) {
        for (bool isTarget : {true, false}) {
            const std::string prefix = isTarget ? targetPrefix(step) : timerPrefix(step);
            line = in.line();
            f = readField(in, prefix);
            if (f.result != Field::Result::Ok) return {std::nullopt, problemOf(f, line, prefix)};
            (isTarget ? v.target : v.wait)[static_cast<std::size_t>(step)] = atolValue(f.value);
        }
    }

    // The file ends with the three bytes "END"; whatever follows them (the
    // writer's LF, a CR LF, nothing at all, other text) is not read.
    line = in.line();
    if (in.take(3) != "END") return {std::nullopt, expecting(line, FileProblem::Expected::End)};
    return {v, {}};
}

}  // namespace selvane::schedule
