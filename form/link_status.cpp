#include "form/link_status.h"

#include <ctime>

#include "form/link_texts.h"
#include "net/network_address.h"

namespace selvane::form {

void LinkStatus::driveFound() {
    ctx_.link.connectionBegan();
    showLinkStatus();
}

void LinkStatus::disconnected() {
    ctx_.link.connectionEnded();
    showLinkStatus();
}

std::string LinkStatus::timeOfDay(int64_t unixMs) const {
    if (ctx_.settings.timeOfDay) return ctx_.settings.timeOfDay(unixMs);
    const std::time_t at = static_cast<std::time_t>(unixMs / 1000);
    std::tm local{};
    localtime_r(&at, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

void LinkStatus::showLinkStatus() {
    if (ctx_.closed()) return;
    LinkStatusParts parts;
    const drive::LinkHealth health = ctx_.link.health();
    if (health.state != drive::LinkState::NotConnected) {
        const Connection::OpenedLine& line = connection_.openedLine();
        const bool lost = health.state == drive::LinkState::Lost;
        parts.state = lost ? LinkStatusParts::State::Lost : LinkStatusParts::State::Answering;
        if (lost) parts.lostSince = timeOfDay(health.lostSinceMs);
        parts.good = health.counts.good;
        parts.failed = health.counts.failed;
        if (!net::isNetworkName(line.name)) {
            parts.baudRate = line.baudRate;
            parts.parityIndex = static_cast<int>(line.parity);
        }
        parts.node = ctx_.link.nodeId;
        parts.port = line.name;
        parts.adapter = connection_.adapterDescription(line.name);
    }
    std::string text = linkStatusText(i18n::languageOf(ctx_.italianLanguage), parts);
    if (const std::string alert = alert_.text(); !alert.empty()) text = alert + " · " + text;
    if (ctx_.view.text(ui::Control::Label_linkStatus) != text)
        ctx_.view.setText(ui::Control::Label_linkStatus, text);
}

}  // namespace selvane::form
