#include "plot/recording.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/csv.h"

namespace selvane::plot {
namespace {

constexpr auto kFlushEvery = std::chrono::seconds(1);
constexpr std::size_t kColumns = channelCount + 2;  // time, the channels, marker

// Status and alarm words read better as their bits in hex.
bool bitWord(Channel c) { return c == Channel::StatusWord || c == Channel::AlarmWord; }

std::string valueText(Channel c, int32_t v) {
    if (!bitWord(c)) return std::to_string(v);
    char b[16];
    std::snprintf(b, sizeof b, "0x%04X", static_cast<unsigned>(v) & 0xFFFFU);
    return b;
}

}  // namespace

std::string isoLocalTime(std::chrono::system_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    const auto seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const long offset = parts.tm_gmtoff / 60;  // minutes east of UTC
    const long absOffset = offset < 0 ? -offset : offset;
    char b[96];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec, static_cast<int>(ms.count() % 1000),
                  offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return b;
}

std::string recordingColumns() {
    std::string row = "time_ms";
    for (std::size_t i = 0; i < channelCount; ++i) {
        row += ',';
        row += channelName(static_cast<Channel>(i));
    }
    return row + ",marker";
}

Recording::~Recording() {
    std::string ignored;
    (void)close(ignored);
}

bool Recording::open(const std::string& path, const RecordingHeader& h, std::string& error) {
    std::string ignored;
    (void)close(ignored);
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // A buffer larger than a second of rows: the file gets whole rows, only
    // when flushed.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    owned_ = true;
    flushEveryRow_ = false;
    bytes_ = 0;
    failure_.clear();
    header(h);
    std::fflush(file_);
    lastFlush_ = std::chrono::steady_clock::now();
    return true;
}

void Recording::attach(std::FILE* stream, const RecordingHeader& h) {
    std::string ignored;
    (void)close(ignored);
    file_ = stream;
    owned_ = false;
    flushEveryRow_ = true;
    bytes_ = 0;
    failure_.clear();
    header(h);
}

std::string recordingHeaderText(const RecordingHeader& h) {
    return "# Selvane Setup recording\n# model," + csvField(h.model) + "\n# software version," +
           csvField(h.softwareVersion) + "\n# line," + csvField(h.line) + "\n# start," +
           isoLocalTime(h.start) + "\n" + recordingColumns() + "\n";
}

std::string sampleRow(Channel c, const Sample& s) {
    std::string row = std::to_string(s.tMs);
    const auto column = static_cast<std::size_t>(c) + 1;
    for (std::size_t i = 1; i < kColumns; ++i) {
        row += ',';
        if (i == column) row += valueText(c, s.value);
    }
    return row + "\n";
}

std::string markerRow(const Marker& m) {
    return std::to_string(m.tMs) + std::string(kColumns - 1, ',') + csvField(m.text) + "\n";
}

void Recording::header(const RecordingHeader& h) { write(recordingHeaderText(h)); }

void Recording::sample(Channel c, const Sample& s) {
    if (file_ == nullptr) return;
    write(sampleRow(c, s));
    flushIfDue();
}

void Recording::marker(const Marker& m) {
    if (file_ == nullptr) return;
    write(markerRow(m));
    flushIfDue();
}

void Recording::write(const std::string& row) {
    if (file_ == nullptr || !failure_.empty()) return;
    if (std::fwrite(row.data(), 1, row.size(), file_) != row.size()) {
        failure_ = std::strerror(errno);
        return;
    }
    bytes_ += row.size();
}

void Recording::flushIfDue() {
    if (file_ == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    if (!flushEveryRow_ && now - lastFlush_ < kFlushEvery) return;
    if (std::fflush(file_) != 0 && failure_.empty()) failure_ = std::strerror(errno);
    lastFlush_ = now;
}

bool Recording::close(std::string& error) {
    if (file_ == nullptr) return true;
    bool ok = std::fflush(file_) == 0;
    if (!ok && failure_.empty()) failure_ = std::strerror(errno);
    if (owned_ && std::fclose(file_) != 0) {
        ok = false;
        if (failure_.empty()) failure_ = std::strerror(errno);
    }
    file_ = nullptr;
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    return ok;
}

}  // namespace selvane::plot
