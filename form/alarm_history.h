#pragma once
// The alarms seen since the window connected to the drive: each alarm bit
// that came up in an alarm word the window read, with the time it rose and
// the time it was seen clear again. Kept by the window logic, shown on the
// details page and saved as a CSV file that any spreadsheet reads the same
// way whatever its locale: ',' between fields, '.' before the milliseconds,
// times in ISO 8601 with their offset from UTC.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "i18n/texts.h"

namespace selvane::form {

// A moment as the machine's clock and time zone gave it.
struct WallTime {
    int64_t unixMs = 0;            // milliseconds since 1970-01-01T00:00:00Z
    int32_t utcOffsetMinutes = 0;  // of the local time then: +120 for CEST
    friend bool operator==(const WallTime&, const WallTime&) = default;
};

// The machine's clock and its local time zone now.
WallTime wallTimeNow();

// "2024-05-01T14:03:27.250+02:00"
std::string isoTime(const WallTime& t);
// "14:03:27", the local time of day.
std::string timeOfDayText(const WallTime& t);

struct AlarmEvent {
    int bit = 0;  // of the alarm word
    WallTime rose;
    std::optional<WallTime> cleared;  // none while it stands
    friend bool operator==(const AlarmEvent&, const AlarmEvent&) = default;
};

class AlarmHistory {
public:
    // An alarm word read at `now`: each bit set that has no standing entry
    // opens one, each standing entry whose bit is clear is closed. True when
    // an entry opened or closed.
    bool seen(uint16_t alarmWord, const WallTime& now);
    // A new connection starts a new history.
    void clear() { events_.clear(); }

    // In the order the alarms rose.
    const std::vector<AlarmEvent>& events() const { return events_; }

private:
    std::vector<AlarmEvent> events_;
};

// The details page's list, the latest alarm first, two lines each: its name
// as the page labels it, then the times it rose and cleared
// ("  14:03:27 - 14:03:41", "  14:05:02 - still active").
std::vector<std::string> alarmHistoryLines(const AlarmHistory& history, i18n::Language language);

// The CSV file: a header line, then one line per alarm in the order they
// rose: bit, name, rose, cleared (empty while it stands) and the seconds it
// stood (empty while it stands), LF line ends. A name with a comma or a
// quote is quoted.
std::string alarmHistoryCsv(const AlarmHistory& history, i18n::Language language);

}  // namespace selvane::form
