#include "form/link_status.h"

#include <ctime>

#include "form/link_texts.h"

namespace selvane::form {

void LinkStatus::driveFound() {
    if (!connected_) {
        connected_ = true;
        atStart_ = ctx_.link.transactions();
    }
    lost_ = false;
    showLinkStatus();
}

void LinkStatus::disconnected() {
    connected_ = false;
    lost_ = false;
    showLinkStatus();
}

std::string LinkStatus::timeOfDay() const {
    if (ctx_.settings.timeOfDay) return ctx_.settings.timeOfDay();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

void LinkStatus::showLinkStatus() {
    if (ctx_.closed()) return;
    LinkStatusParts parts;
    if (connected_) {
        // A line gone with its adapter, or a drive that stopped answering.
        const bool lostNow = ctx_.poll.commLost || connection_.lineLost() || !ctx_.link.portOpen();
        if (lostNow && !lost_) lostSince_ = timeOfDay();
        lost_ = lostNow;
        const drive::TransactionCounts now = ctx_.link.transactions();
        const Connection::OpenedLine& line = connection_.openedLine();
        parts.state = lost_ ? LinkStatusParts::State::Lost : LinkStatusParts::State::Answering;
        parts.lostSince = lostSince_;
        parts.good = now.good - atStart_.good;
        parts.failed = now.failed - atStart_.failed;
        parts.baudRate = line.baudRate;
        parts.parityIndex = static_cast<int>(line.parity);
        parts.node = ctx_.link.nodeId;
        parts.port = line.name;
        parts.adapter = connection_.adapterDescription(line.name);
    }
    const std::string text = linkStatusText(i18n::languageOf(ctx_.italianLanguage), parts);
    if (ctx_.view.text(ui::Control::Label_linkStatus) != text)
        ctx_.view.setText(ui::Control::Label_linkStatus, text);
}

}  // namespace selvane::form
