#include "form/guarded_view.h"

namespace selvane::form {

using ui::Control;

// Reads give what a window without controls would: nothing shown, no text.
std::string GuardedView::text(Control c) const { return closed_ ? std::string() : window_.text(c); }
void GuardedView::setText(Control c, const std::string& text) {
    if (!closed_) window_.setText(c, text);
}
bool GuardedView::visible(Control c) const { return !closed_ && window_.visible(c); }
void GuardedView::setVisible(Control c, bool shown) {
    if (!closed_) window_.setVisible(c, shown);
}
bool GuardedView::enabled(Control c) const { return !closed_ && window_.enabled(c); }
void GuardedView::setEnabled(Control c, bool on) {
    if (!closed_) window_.setEnabled(c, on);
}
void GuardedView::setReadOnly(Control c, bool readOnly) {
    if (!closed_) window_.setReadOnly(c, readOnly);
}
void GuardedView::setMaxLength(Control c, int length) {
    if (!closed_) window_.setMaxLength(c, length);
}
void GuardedView::setAcceptedChars(Control c, const std::string& chars) {
    if (!closed_) window_.setAcceptedChars(c, chars);
}
uint32_t GuardedView::fill(Control c) const {
    return closed_ ? ui::colour::white : window_.fill(c);
}
void GuardedView::setFill(Control c, uint32_t argb) {
    if (!closed_) window_.setFill(c, argb);
}
int GuardedView::itemIndex(Control c) const { return closed_ ? -1 : window_.itemIndex(c); }
void GuardedView::setItemIndex(Control c, int index) {
    if (!closed_) window_.setItemIndex(c, index);
}
std::vector<std::string> GuardedView::items(Control c) const {
    return closed_ ? std::vector<std::string>{} : window_.items(c);
}
void GuardedView::setItems(Control c, const std::vector<std::string>& items) {
    if (!closed_) window_.setItems(c, items);
}
std::vector<std::string> GuardedView::itemDetails(Control c) const {
    return closed_ ? std::vector<std::string>{} : window_.itemDetails(c);
}
void GuardedView::setItemDetails(Control c, const std::vector<std::string>& details) {
    if (!closed_) window_.setItemDetails(c, details);
}
bool GuardedView::checked(Control c) const { return !closed_ && window_.checked(c); }
void GuardedView::setChecked(Control c, bool on) {
    if (!closed_) window_.setChecked(c, on);
}
int GuardedView::value(Control c) const { return closed_ ? 0 : window_.value(c); }
void GuardedView::setValue(Control c, int value) {
    if (!closed_) window_.setValue(c, value);
}
ui::Rect GuardedView::geometry(Control c) const {
    return closed_ ? ui::Rect{} : window_.geometry(c);
}
void GuardedView::setGeometry(Control c, const ui::Rect& r) {
    if (!closed_) window_.setGeometry(c, r);
}
void GuardedView::setScale(Control c, double scale) {
    if (!closed_) window_.setScale(c, scale);
}
int GuardedView::clientWidth() const { return closed_ ? 0 : window_.clientWidth(); }
int GuardedView::clientHeight() const { return closed_ ? 0 : window_.clientHeight(); }
void GuardedView::setClientSize(int width, int height) {
    if (!closed_) window_.setClientSize(width, height);
}
bool GuardedView::timerEnabled(ui::TimerId t) const { return !closed_ && window_.timerEnabled(t); }
void GuardedView::setTimerEnabled(ui::TimerId t, bool on) {
    if (!closed_) window_.setTimerEnabled(t, on);
}
int GuardedView::timerInterval(ui::TimerId t) const {
    return closed_ ? 0 : window_.timerInterval(t);
}
void GuardedView::setTimerInterval(ui::TimerId t, int ms) {
    if (!closed_) window_.setTimerInterval(t, ms);
}

bool GuardedView::mayRunEventLoop() {
    if (closed_) return false;
    if (link_.heldByThisThread()) {
        ++refusals_;
        if (refusalHook_) refusalHook_();
        return false;
    }
    return true;
}

void GuardedView::processEvents() {
    if (mayRunEventLoop()) window_.processEvents();
}

std::optional<std::string> GuardedView::chooseOpenFile(const ui::FileDialog& dialog) {
    return mayRunEventLoop() ? window_.chooseOpenFile(dialog) : std::nullopt;
}

std::optional<std::string> GuardedView::chooseSaveFile(const ui::FileDialog& dialog) {
    return mayRunEventLoop() ? window_.chooseSaveFile(dialog) : std::nullopt;
}

bool GuardedView::confirm(const std::string& question) {
    return mayRunEventLoop() && window_.confirm(question);
}

std::optional<int> GuardedView::chooseFromList(const ui::ListChoice& choice) {
    return mayRunEventLoop() ? window_.chooseFromList(choice) : std::nullopt;
}

bool GuardedView::confirmChanges(const ui::ChangeConfirmation& changes) {
    return mayRunEventLoop() && window_.confirmChanges(changes);
}

void GuardedView::post(std::function<void()> fn) {
    if (!closed_) window_.post(std::move(fn));
}
void GuardedView::showError(const std::string& message) {
    if (!closed_) window_.showError(message);
}
void GuardedView::showInformation(const std::string& message) {
    if (!closed_) window_.showInformation(message);
}
bool GuardedView::openUrl(const std::string& address) {
    return !closed_ && window_.openUrl(address);
}

}  // namespace selvane::form
