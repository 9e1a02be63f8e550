// The plot's series: rings that keep a day and no more, columns that keep
// every spike, and a recording that a crash cuts short by a second at most.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plot/decimate.h"
#include "plot/plot_view.h"
#include "plot/recording.h"
#include "plot/series.h"
#include "test_files.h"

namespace selvane::plot {
namespace {

// push drops a sample older than the newest, so the list must be in time order. The spare slot
// keeps any sample from being evicted and gives an empty list a ring of capacity one.
SampleRing ringOf(const std::vector<Sample>& samples) {
    SampleRing ring(samples.size() + 1);
    for (const Sample& s : samples) ring.push(s);
    return ring;
}

// One decimate case: the samples, the window from t0 up to but not including t1, and the number of
// columns it is cut into.
struct SampleSet {
    const char* name;
    std::vector<Sample> samples;
    int32_t t0, t1;
    int width;
};

// Sample i is taken at i * stepMs, so the series starts at 0 and ends one step before n * stepMs:
// 36'000 samples at 100 ms end at 3'599'900.
std::vector<Sample> steady(int n, int32_t stepMs, int32_t (*value)(int)) {
    std::vector<Sample> out;
    for (int i = 0; i < n; ++i) out.push_back({i * stepMs, value(i)});
    return out;
}

// Each column's minimum and maximum equal those of the samples whose time
// falls in its span, found here by looking at every sample for every column.
TEST(PlotColumns, EachColumnHoldsTheExtremesOfItsSamples) {
    // The spike sits at 1'234'500 ms; with 3'600'000 / 1920 = 1875 ms a column it falls in column
    // 658, among some 18 zeros that must not hide it. The ramp has samples on both sides of its
    // window and column edges that are not whole milliseconds. Five samples over 50 columns leave
    // 45 empty. In the last case neighbours differ by almost 4'000'000'000, more than an int32_t
    // holds.
    const SampleSet sets[] = {
        {"flat", steady(1000, 100, [](int) { return 7; }), 0, 100'000, 300},
        {"one spike among zeros", steady(36'000, 100, [](int i) { return i == 12'345 ? 5000 : 0; }),
         0, 3'600'000, 1920},
        {"a dip below", steady(36'000, 100, [](int i) { return i == 20'001 ? -99'999 : 10; }), 0,
         3'600'000, 1920},
        {"ramp, window inside", steady(5000, 10, [](int i) { return i * 3 - 7000; }), 10'000,
         30'000, 7},
        {"more columns than samples", steady(5, 1000, [](int i) { return i * i; }), 0, 5000, 50},
        {"a sign change and large values",
         steady(1000, 37, [](int i) { return (i % 2 ? 1 : -1) * (2'000'000'000 - i); }), 0, 37'000,
         13},
    };
    for (const SampleSet& set : sets) {
        SCOPED_TRACE(set.name);
        const SampleRing ring = ringOf(set.samples);
        const std::vector<Column> columns = decimate(ring, set.t0, set.t1, set.width);
        ASSERT_EQ(columns.size(), static_cast<std::size_t>(set.width));
        // Kept as a double: 20'000 ms over 7 columns is 2857.14 ms each, and a rounded width would
        // shift the later edges further and further.
        const double span = static_cast<double>(set.t1 - set.t0) / set.width;
        for (int c = 0; c < set.width; ++c) {
            const double from = set.t0 + c * span;
            const double to = set.t0 + (c + 1) * span;
            bool any = false;
            int32_t lo = 0, hi = 0, first = 0, last = 0;
            for (const Sample& s : set.samples) {
                // Half open, so a sample exactly on an edge counts in the column to its right and
                // in no other.
                if (s.tMs < from || s.tMs >= to) continue;
                // The first sample in the column seeds the extremes. Starting from 0 instead would
                // give a column of all tens a minimum of 0.
                if (!any) lo = hi = first = s.value;
                lo = std::min(lo, s.value);
                hi = std::max(hi, s.value);
                last = s.value;
                any = true;
            }
            // Checked before the values, which mean nothing for a column without samples.
            ASSERT_EQ(!columns[static_cast<std::size_t>(c)].empty, any) << "column " << c;
            if (!any) continue;
            EXPECT_EQ(columns[static_cast<std::size_t>(c)].min, lo) << "column " << c;
            EXPECT_EQ(columns[static_cast<std::size_t>(c)].max, hi) << "column " << c;
            EXPECT_EQ(columns[static_cast<std::size_t>(c)].first, first) << "column " << c;
            EXPECT_EQ(columns[static_cast<std::size_t>(c)].last, last) << "column " << c;
        }
    }
    // A window of no length and a width of zero each give no columns at all, though the ring holds
    // a sample.
    EXPECT_TRUE(decimate(ringOf({{0, 1}}), 10, 10, 100).empty());
    EXPECT_TRUE(decimate(ringOf({{0, 1}}), 0, 10, 0).empty());
}

TEST(PlotSeries, RingsKeepTheNewestDayAndNoMore) {
    SampleRing ring(1000);
    for (int32_t t = 0; t < 1'000'000; ++t) ring.push({t, t});
    EXPECT_EQ(ring.size(), 1000u);
    // 1'000'000 pushed and 1000 kept: index 0 is the oldest one left, at 999'000.
    EXPECT_EQ(ring.at(0).tMs, 999'000);
    EXPECT_EQ(ring.newest().value, 999'999);
    // The result is an index counted from the oldest sample: 999'500 - 999'000 = 500.
    EXPECT_EQ(ring.lowerBound(999'500), 500u);
    EXPECT_LE(ring.bytes(), 1000 * sizeof(Sample));
    ring.push({5, 5});  // older than the newest: dropped
    EXPECT_EQ(ring.newest().tMs, 999'999);

    // A million samples on every channel and as many markers: within the
    // bound the series promise (27.6 MB for a full day of every channel,
    // markers on top).
    SeriesSet set;
    for (int32_t t = 0; t < 1'000'000; ++t) {
        for (std::size_t c = 0; c < channelCount; ++c) set.add(static_cast<Channel>(c), {t, t});
        // 100'000 markers are offered in all, and the oldest or newest beyond markerLimit must not
        // add to the count.
        if (t % 10 == 0) set.mark({t, "START"});
    }
    // A day has 86'400 s, so 864'000 samples are one every 100 ms and the 108'000 below one every
    // 800 ms. A million pushes overfill both rings.
    EXPECT_EQ(set.ring(Channel::Position).size(), 864'000u);
    EXPECT_EQ(set.ring(Channel::MotorTemperature).size(), 108'000u);
    EXPECT_EQ(set.markers().size(), SeriesSet::markerLimit);
    EXPECT_LE(set.bytes(), 27'648'000u + SeriesSet::markerLimit * 64);
}

// The rows of a file as fields, skipping the "#" header lines.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Starting with one empty field makes n commas give n + 1 fields, so empty columns at the
        // end of a row still count. Quotes get no special treatment.
        std::vector<std::string> fields(1);
        for (const char c : line) {
            if (c == ',') {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        rows.push_back(fields);
    }
    return rows;
}

TEST(PlotRecording, HeaderColumnsSamplesAndMarkers) {
    testing::TempFolder dir;
    Recording r;
    std::string error;
    RecordingHeader h{"MOD-B", "1.5", "/dev/pts/3 9600 baud EVEN node 1",
                      std::chrono::system_clock::now()};
    ASSERT_TRUE(r.open(dir / "rec.csv", h, error)) << error;
    r.sample(Channel::Position, {0, 1000});
    r.sample(Channel::StatusWord, {3, 0x40});
    r.marker({2500, "START"});
    r.sample(Channel::ElectronicsTemperature, {2600, -5});
    ASSERT_TRUE(r.close(error)) << error;
    const std::string text = testing::readBytes(dir / "rec.csv");
    // rfind with position 0 only tests whether the text begins this way. The comparison stops at
    // "# start," because the time after it differs from run to run.
    EXPECT_EQ(text.rfind("# Selvane Setup recording\n# model,MOD-B\n# software version,1.5\n"
                         "# line,/dev/pts/3 9600 baud EVEN node 1\n# start,",
                         0),
              0u)
        << text;
    EXPECT_EQ(r.bytesWritten(), text.size());
    const auto rows = csvRows(text);
    // The row of column names, three samples and one marker; each sample or marker has a row of
    // its own.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time_ms", "position", "speed", "current",
                                                 "temperature_motor", "temperature_electronics",
                                                 "status", "alarm", "marker"}));
    for (const auto& row : rows) EXPECT_EQ(row.size(), 9u);
    EXPECT_EQ(rows[1][0], "0");
    EXPECT_EQ(rows[1][1], "1000");
    // The status word is written as hexadecimal padded to four digits, while the temperature below
    // stays a signed decimal.
    EXPECT_EQ(rows[2][6], "0x0040");
    EXPECT_EQ(rows[3][0], "2500");
    EXPECT_EQ(rows[3][8], "START");
    EXPECT_EQ(rows[4][5], "-5");

    // The same object is opened again after its close; the failure is reported through the return
    // value and the system's message in error.
    EXPECT_FALSE(r.open(dir / "no-such-folder/rec.csv", h, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// A program killed while recording: the rows of all but its last second are
// in the file.
TEST(PlotRecording, AKilledProgramLosesAtMostTheLastSecond) {
    testing::TempFolder dir;
    const std::string path = dir / "rec.csv";
    // The child sends one byte through this pipe once the sample at 2500 ms is handed over, so the
    // parent waits for real progress and not for a guessed time.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        Recording r;
        std::string error;
        // _exit ends the forked copy without running exit handlers or the remaining tests. Its end
        // of the pipe closes with it, so the parent's read returns 0 and the assertion fails
        // instead of hanging.
        if (!r.open(path, {"MOD-B", "1.5", "line", std::chrono::system_clock::now()}, error))
            ::_exit(2);
        const auto start = std::chrono::steady_clock::now();
        for (int32_t t = 0;; t += 10) {
            // Sleeping until a time counted from start, not for 10 ms each round, keeps delays
            // from adding up, so t stays close to the real time elapsed.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(t));
            r.sample(Channel::Position, {t, t});
            // The negation uses the result of write, which some C libraries mark as one that must
            // not be ignored.
            if (t == 2500) (void)!::write(ready[1], "x", 1);
        }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);  // 2.5 s recorded
    // The child goes on sampling meanwhile, so the kill lands in the middle of recording, with no
    // close or destructor run.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The last sample written before the kill is at least this late.
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    const auto rows = csvRows(testing::readBytes(path));
    // Needs a data row besides the column names; otherwise stoi below would be given "time_ms" and
    // throw.
    ASSERT_GE(rows.size(), 2u);
    const int last = std::stoi(rows.back()[0]);
    // Counted back from 2500, the latest time the parent knows was sampled.
    EXPECT_GE(last, 2500 - 1000) << "rows lost beyond the last second";
    // Every row before is whole and in time order.
    int previous = -1;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // A row cut off before its last comma would have fewer fields.
        ASSERT_EQ(rows[i].size(), 9u) << "row " << i;
        const int t = std::stoi(rows[i][0]);
        EXPECT_GT(t, previous);
        previous = t;
    }
}

TEST(PlotView, FollowsHoldsPansAndZooms) {
    PlotView v;
    v.setWindowMs(1000);  // below the shortest: 10 s
    EXPECT_EQ(v.windowMs(), 10'000);
    v.setWindowMs(99'000'000);
    EXPECT_EQ(v.windowMs(), 3'600'000);
    v.setWindowMs(60'000);
    // While following, the window ends at the time passed in: 100'000 - 60'000 = 40'000.
    EXPECT_EQ(v.span(100'000).t0, 40'000);
    EXPECT_EQ(v.span(200'000).t1, 200'000);  // following

    v.pan(5000);  // nothing while following
    v.pause(100'000);
    // Also shows that the earlier pan was not stored for later, as the end would then be 105'000.
    EXPECT_EQ(v.span(500'000).t1, 100'000);  // held while time goes on
    v.pan(-30'000);
    EXPECT_EQ(v.span(500'000).t1, 70'000);
    // Zoom in by half around the middle: the time under the cursor stays.
    v.zoom(0.5, 40'000);
    // The window was 10'000 to 70'000 with 40'000 at its middle; half the length around that point
    // is 25'000 to 55'000.
    const Span z = v.span(500'000);
    EXPECT_EQ(z.length(), 30'000);
    EXPECT_EQ(z.t0 + z.length() / 2, 40'000);
    v.resume();
    EXPECT_EQ(v.span(500'000).t1, 500'000);
}

TEST(PlotView, TheTriggerFreezesOnceWhenItsBitRises) {
    PlotView v;
    v.setWindowMs(10'000);
    // Watches bit 3 (mask 0x8) of the alarm word and keeps 2000 ms before the edge in view. onWord
    // takes the previous word and then the new sample, and fires only when the bit goes from 0 to
    // 1.
    v.arm({Channel::AlarmWord, 3, 2000});
    // Another word, the bit already set, another bit rising: nothing.
    EXPECT_FALSE(v.onWord(Channel::StatusWord, 0, {100, 0x8}));
    EXPECT_FALSE(v.onWord(Channel::AlarmWord, 0x8, {200, 0x8}));
    EXPECT_FALSE(v.onWord(Channel::AlarmWord, 0, {300, 0x4}));
    EXPECT_TRUE(v.armed());
    // Bit 2 was set already and stays so; only bit 3 rises between 0x4 and 0xC.
    EXPECT_TRUE(v.onWord(Channel::AlarmWord, 0x4, {5000, 0xC}));
    EXPECT_EQ(v.firedAt(), 5000);
    EXPECT_TRUE(v.held());
    // 5000 - 2000 = 3000, and the 10'000 ms window ends at 13'000, whatever time is passed in.
    EXPECT_EQ(v.span(99'000).t0, 3000);  // two seconds before the edge
    EXPECT_EQ(v.span(99'000).t1, 13'000);
    EXPECT_FALSE(v.armed());  // single shot
    EXPECT_FALSE(v.onWord(Channel::AlarmWord, 0, {6000, 0x8}));
}

TEST(PlotView, RangesValuesUnderTheCursorAndRates) {
    SampleRing ring(100);
    // 50 samples, the last at 9800 ms with the value 980.
    for (int32_t t = 0; t < 10'000; t += 200) ring.push({t, t / 10});  // 5 a second
    PlotView v;
    const AxisRange automatic = v.range(Channel::Speed, ring, {0, 10'000});
    EXPECT_LE(automatic.min, 0);
    EXPECT_GE(automatic.max, 980);
    EXPECT_LT(automatic.max, 1100);
    v.setManualRange(Channel::Speed, {-5, 5});
    EXPECT_EQ(v.range(Channel::Speed, ring, {0, 10'000}).max, 5);
    v.setAutomaticRange(Channel::Speed);
    EXPECT_EQ(v.range(Channel::Speed, ring, {0, 10'000}).max, automatic.max);
    // Without samples in the window the automatic range still has a maximum of 1.
    EXPECT_EQ(v.range(Channel::Speed, ring, {50'000, 60'000}).max, 1);  // nothing there

    EXPECT_EQ(valueAt(ring, 450, 1000), 40);  // the sample read at 400
    EXPECT_EQ(valueAt(ring, 400, 1000), 40);
    // The newest sample is 10'200 ms old by then, over the limit of 1000.
    EXPECT_FALSE(valueAt(ring, 20'000, 1000));  // too old
    EXPECT_FALSE(valueAt(SampleRing(4), 20, 1000));
    // The sample at 4800 lies right on the window's start: 25 intervals in 5 s make 5.0, while
    // counting both end samples would give 26 / 5 = 5.2.
    EXPECT_DOUBLE_EQ(sampleRate(ring, 9800, 5000), 5.0);
}

}  // namespace
}  // namespace selvane::plot
