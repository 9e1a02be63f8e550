#include "form/alarm_history.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/csv.h"
#include "i18n/bit_names.h"
#include "i18n/messages.h"

namespace selvane::form {
namespace {

constexpr int64_t msPerMinute = 60 * 1000;
constexpr int64_t msPerDay = 24 * 60 * msPerMinute;

// Floor division: times before 1970 round towards the past as well.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The civil date of a day counted from 1970-01-01 (the proleptic Gregorian
// calendar, as ISO 8601 counts).
void civilDate(int64_t days, int64_t& year, int& month, int& day) {
    days += 719468;
    const int64_t era = floorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

struct LocalFields {
    int64_t year = 1970;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
};

LocalFields localFields(const WallTime& t) {
    const int64_t local = t.unixMs + int64_t{t.utcOffsetMinutes} * msPerMinute;
    const int64_t days = floorDiv(local, msPerDay);
    int64_t inDay = local - days * msPerDay;
    LocalFields f;
    civilDate(days, f.year, f.month, f.day);
    f.ms = static_cast<int>(inDay % 1000);
    inDay /= 1000;
    f.second = static_cast<int>(inDay % 60);
    f.minute = static_cast<int>(inDay / 60 % 60);
    f.hour = static_cast<int>(inDay / 3600);
    return f;
}

// Milliseconds as seconds with a '.' before three decimals, whatever the
// locale: "14.250".
std::string secondsText(int64_t ms) {
    const char* sign = ms < 0 ? "-" : "";
    const int64_t m = ms < 0 ? -ms : ms;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", sign, static_cast<long long>(m / 1000),
                  static_cast<long long>(m % 1000));
    return text;
}

std::string alarmName(int bit, i18n::Language language) {
    return i18n::alarmBitNames(static_cast<uint16_t>(1U << bit), language);
}

}  // namespace

WallTime wallTimeNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    WallTime t;
    t.unixMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
    t.utcOffsetMinutes = static_cast<int32_t>(local.tm_gmtoff / 60);
    return t;
}

std::string isoTime(const WallTime& t) {
    const LocalFields f = localFields(t);
    const int32_t offset = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                  static_cast<long long>(f.year), f.month, f.day, f.hour, f.minute, f.second, f.ms,
                  t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string timeOfDayText(const WallTime& t) {
    const LocalFields f = localFields(t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", f.hour, f.minute, f.second);
    return text;
}

bool AlarmHistory::seen(uint16_t alarmWord, const WallTime& now) {
    bool changed = false;
    std::array<bool, 16> standing{};
    for (AlarmEvent& e : events_) {
        if (e.cleared) continue;
        if ((alarmWord & (1U << e.bit)) == 0) {
            e.cleared = now;
            changed = true;
        } else {
            standing[static_cast<std::size_t>(e.bit)] = true;
        }
    }
    for (int bit = 0; bit < 16; ++bit) {
        if ((alarmWord & (1U << bit)) == 0 || standing[static_cast<std::size_t>(bit)]) continue;
        events_.push_back({bit, now, {}});
        changed = true;
    }
    return changed;
}

std::vector<std::string> alarmHistoryLines(const AlarmHistory& history, i18n::Language language) {
    std::vector<std::string> lines;
    const std::vector<AlarmEvent>& events = history.events();
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
        lines.push_back(alarmName(e->bit, language));
        lines.push_back("  " + timeOfDayText(e->rose) + " - " +
                        (e->cleared ? timeOfDayText(*e->cleared)
                                    : i18n::message(language, i18n::Message::alarmStillActive)));
    }
    return lines;
}

std::string alarmHistoryCsv(const AlarmHistory& history, i18n::Language language) {
    std::string csv = language == i18n::Language::Italian
                          ? "bit,allarme,attivato,cessato,durata_s\n"
                          : "bit,alarm,rose,cleared,duration_s\n";
    for (const AlarmEvent& e : history.events()) {
        csv += std::to_string(e.bit) + "," + csvField(alarmName(e.bit, language)) + "," +
               isoTime(e.rose) + ",";
        if (e.cleared)
            csv += isoTime(*e.cleared) + "," + secondsText(e.cleared->unixMs - e.rose.unixMs);
        else
            csv += ",";
        csv += "\n";
    }
    return csv;
}

}  // namespace selvane::form
