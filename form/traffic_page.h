#pragma once
// The traffic log's page. The details page has no room for a list of
// transactions beside its indicators, so the log has a page of its own,
// opened from the details page and laid over it: the details page stays the
// current page, so the polling goes on (and is logged) while the log is
// shown, and any page change closes it.
//
// It shows the newest transactions the filter accepts, refreshed after every
// polling tick unless paused, and saves what the filter accepts as text or
// CSV.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drive/traffic_log.h"
#include "form/bindings.h"
#include "form/form_context.h"
#include "i18n/texts.h"
#include "serial/port_record.h"

namespace selvane::form {

class TrafficPage {
public:
    // The lines shown at once (the newest ones).
    static constexpr std::size_t shownLines = 20;

    TrafficPage(FormContext& ctx, drive::TrafficLog& log) : ctx_(ctx), log_(log) {}
    void bind(Bindings& bindings);

    bool shown() const { return shown_; }
    void Button_trafficClick();
    void Button_trafficCloseClick();
    void close();
    void Button_trafficPauseClick();
    void filterChanged();
    void Button_trafficSaveClick();
    // After every polling tick while shown.
    void refresh();

    // The filter the switches and the function selector set.
    drive::TrafficFilter filter() const { return filter_; }
    // Frames that came and were thrown away unread since the window opened:
    // late replies the master drained after a failed transaction (on a line
    // or through a transparent gateway), and Modbus TCP frames under another
    // transaction id than the request's (late answers, a gateway that does
    // not echo the id). Read when the link is free; else the last count.
    uint64_t framesThrownAway();
    // Saves what the filter accepts: CSV when the name ends in ".csv", else
    // one line per transaction. False with the reason.
    bool save(const std::string& path, std::string& error) const;

private:
    i18n::Language language() const;
    void showTexts();

    FormContext& ctx_;
    drive::TrafficLog& log_;
    drive::TrafficFilter filter_;
    bool shown_ = false;
    bool frozen_ = false;  // paused: the view keeps what it shows
    // The gateway connection's own count, kept across its reconnections.
    serial::Handle gatewayHandle_ = serial::invalidHandle;
    uint64_t gatewayCount_ = 0;    // of the connection open now
    uint64_t gatewayEarlier_ = 0;  // of the connections closed before
};

// The text of the entries as the page shows and saves them: a line each
// (csv false), or the CSV header and a row each.
std::string trafficText(const std::vector<drive::TrafficEntry>& entries, bool csv);

}  // namespace selvane::form
