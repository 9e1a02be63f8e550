#pragma once
// Stand-ins for the upload's surroundings: a port driver whose boot loader is
// a function of the bytes written, and a firmware page that records what it
// was told.
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "firmware/upload.h"
#include "serial/port_driver.h"

namespace selvane::testing {

// A port whose peer answers each write at once with the bytes onWrite gives
// back. A read with nothing waiting returns no byte at once, as a read that
// timed out would; so does a look at a quiet line.
class ScriptedDriver : public serial::PortDriver {
public:
    std::function<std::vector<uint8_t>(std::span<const uint8_t>)> onWrite;
    std::deque<uint8_t> incoming;  // bytes waiting to be read
    bool readFails = false;
    bool writeFails = false;
    std::vector<std::vector<uint8_t>> written;      // every write, in order
    std::vector<serial::LineSettings> lineAtWrite;  // the line each write went out on
    serial::LineSettings line;                      // the driver's current line

    serial::Handle open(const std::string&, serial::OpenFailure&) override { return 3; }
    bool close(serial::Handle) override { return true; }
    bool getLineState(serial::Handle, serial::LineSettings& out) override {
        out = line;
        return true;
    }
    bool setLineState(serial::Handle, const serial::LineSettings& in) override {
        line = in;
        return true;
    }
    bool getTimeouts(serial::Handle, serial::Timeouts&) override { return true; }
    bool setTimeouts(serial::Handle, const serial::Timeouts&) override { return true; }
    bool setupQueues(serial::Handle, uint32_t, uint32_t) override { return true; }
    bool purge(serial::Handle, unsigned flags) override {
        if ((flags & (serial::purgeRxClear | serial::purgeRxAbort)) != 0) incoming.clear();
        return true;
    }
    bool read(serial::Handle, uint8_t* buffer, uint32_t n, uint32_t& got) override {
        got = 0;
        if (readFails) return false;
        while (got < n && !incoming.empty()) {
            buffer[got++] = incoming.front();
            incoming.pop_front();
        }
        return true;
    }
    serial::InputWait waitForInput(serial::Handle, uint32_t) override {
        if (readFails) return serial::InputWait::Failed;
        return incoming.empty() ? serial::InputWait::Quiet : serial::InputWait::ByteWaiting;
    }
    bool write(serial::Handle, const uint8_t* buffer, uint32_t n, uint32_t& done) override {
        done = 0;
        if (writeFails) return false;
        written.emplace_back(buffer, buffer + n);
        lineAtWrite.push_back(line);
        done = n;
        if (onWrite) {
            const std::vector<uint8_t> answer = onWrite({buffer, n});
            incoming.insert(incoming.end(), answer.begin(), answer.end());
        }
        return true;
    }
};

// The firmware page: every call as one line of a log ("progress 49",
// "text          OK ", "locked", "unlocked", "events", "connection page").
class RecordingView : public firmware::UploadView {
public:
    explicit RecordingView(std::vector<std::string>& log) : log_(log) {}
    std::function<void()> duringEvents;  // runs inside processEvents

    void setProgress(int value) override {
        progress.push_back(value);
        log_.push_back("progress " + std::to_string(value));
    }
    void setResultText(std::string_view text) override {
        texts.emplace_back(text);
        log_.push_back("text " + std::string(text));
    }
    void setPageLocked(bool locked) override { log_.push_back(locked ? "locked" : "unlocked"); }
    void processEvents() override {
        log_.push_back("events");
        if (duringEvents) duringEvents();
    }
    void showConnectionPage() override { log_.push_back("connection page"); }

    std::vector<int> progress;
    std::vector<std::string> texts;

private:
    std::vector<std::string>& log_;
};

// Record bytes: 'S', the type, N, the body.
inline std::vector<uint8_t> record(char type, std::vector<uint8_t> body) {
    std::vector<uint8_t> r;
    r.reserve(3 + body.size());
    r.push_back('S');
    r.push_back(static_cast<uint8_t>(type));
    r.push_back(static_cast<uint8_t>(body.size()));
    for (const uint8_t b : body) r.push_back(b);
    return r;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace selvane::testing
