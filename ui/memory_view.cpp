#include "ui/memory_view.h"

namespace selvane::ui {
namespace {

std::size_t at(Control c) { return static_cast<std::size_t>(c); }
std::size_t at(TimerId t) { return static_cast<std::size_t>(t); }

}  // namespace

MemoryView::MemoryView() {
    for (int i = 0; i < controlCount; ++i) {
        const ControlInfo& info = controlInfo(static_cast<Control>(i));
        State& s = state_[static_cast<std::size_t>(i)];
        s.visible = info.shownAtStart;
        s.geometry = info.design;
        if (info.kind == ControlKind::ComboEdit) {
            s.items = designItems(static_cast<Control>(i));
        } else {
            s.text = info.text;
        }
    }
}

std::string MemoryView::text(Control c) const { return state_[at(c)].text; }
void MemoryView::setText(Control c, const std::string& text) { state_[at(c)].text = text; }
bool MemoryView::visible(Control c) const { return state_[at(c)].visible; }
void MemoryView::setVisible(Control c, bool shown) { state_[at(c)].visible = shown; }
bool MemoryView::enabled(Control c) const { return state_[at(c)].enabled; }
void MemoryView::setEnabled(Control c, bool on) { state_[at(c)].enabled = on; }
void MemoryView::setReadOnly(Control c, bool readOnly) { state_[at(c)].readOnly = readOnly; }
void MemoryView::setMaxLength(Control c, int length) { state_[at(c)].maxLength = length; }
void MemoryView::setAcceptedChars(Control c, const std::string& chars) {
    state_[at(c)].accepted = chars;
}
uint32_t MemoryView::fill(Control c) const { return state_[at(c)].fill; }
void MemoryView::setFill(Control c, uint32_t argb) { state_[at(c)].fill = argb; }
int MemoryView::itemIndex(Control c) const { return state_[at(c)].itemIndex; }

void MemoryView::setItemIndex(Control c, int index) {
    State& s = state_[at(c)];
    if (index >= 0 && index < static_cast<int>(s.items.size())) {
        s.itemIndex = index;
        s.text = s.items[static_cast<std::size_t>(index)];
    } else {
        s.itemIndex = -1;
    }
}

std::vector<std::string> MemoryView::items(Control c) const { return state_[at(c)].items; }

void MemoryView::setItems(Control c, const std::vector<std::string>& items) {
    State& s = state_[at(c)];
    s.items = items;
    if (s.itemIndex >= static_cast<int>(items.size())) s.itemIndex = -1;
}

std::vector<std::string> MemoryView::itemDetails(Control c) const {
    return state_[at(c)].itemDetails;
}

void MemoryView::setItemDetails(Control c, const std::vector<std::string>& details) {
    state_[at(c)].itemDetails = details;
}

bool MemoryView::checked(Control c) const { return state_[at(c)].checked; }
void MemoryView::setChecked(Control c, bool on) { state_[at(c)].checked = on; }
int MemoryView::value(Control c) const { return state_[at(c)].value; }
void MemoryView::setValue(Control c, int value) { state_[at(c)].value = value; }
Rect MemoryView::geometry(Control c) const { return state_[at(c)].geometry; }
void MemoryView::setGeometry(Control c, const Rect& r) { state_[at(c)].geometry = r; }
void MemoryView::setScale(Control c, double scale) { state_[at(c)].scale = scale; }

void MemoryView::setClientSize(int width, int height) {
    width_ = width;
    height_ = height;
}

bool MemoryView::timerEnabled(TimerId t) const { return timers_[at(t)].enabled; }
void MemoryView::setTimerEnabled(TimerId t, bool on) { timers_[at(t)].enabled = on; }
int MemoryView::timerInterval(TimerId t) const { return timers_[at(t)].interval; }
void MemoryView::setTimerInterval(TimerId t, int ms) { timers_[at(t)].interval = ms; }
void MemoryView::processEvents() {
    ++processEventsCalls;
    if (onProcessEvents) onProcessEvents();
}

void MemoryView::post(std::function<void()> fn) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

void MemoryView::showError(const std::string& message) { errors.push_back(message); }
void MemoryView::showInformation(const std::string& message) { informations.push_back(message); }
bool MemoryView::openUrl(const std::string& address) {
    if (!browserAvailable) return false;
    openedUrls.push_back(address);
    return true;
}

std::optional<std::string> MemoryView::chooseOpenFile(const FileDialog& dialog) {
    openFileDialogs.push_back(dialog);
    if (openFileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(openFileAnswers.front());
    openFileAnswers.pop_front();
    return answer;
}

std::optional<std::string> MemoryView::chooseSaveFile(const FileDialog& dialog) {
    saveFileDialogs.push_back(dialog);
    if (saveFileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(saveFileAnswers.front());
    saveFileAnswers.pop_front();
    if (answer) answer = withDefaultExtension(*answer, dialog.defaultExtension);
    return answer;
}

bool MemoryView::confirm(const std::string& question) {
    questions.push_back(question);
    if (confirmAnswers.empty()) return false;
    const bool yes = confirmAnswers.front();
    confirmAnswers.pop_front();
    return yes;
}

std::optional<int> MemoryView::chooseFromList(const ListChoice& choice) {
    listChoices.push_back(choice);
    if (listAnswers.empty()) return std::nullopt;
    const std::optional<int> answer = listAnswers.front();
    listAnswers.pop_front();
    return answer;
}

bool MemoryView::confirmChanges(const ChangeConfirmation& changes) {
    changeConfirmations.push_back(changes);
    if (changeAnswers.empty()) return false;
    const bool yes = changeAnswers.front();
    changeAnswers.pop_front();
    return yes;
}

std::string MemoryView::typeText(Control c, const std::string& typed) {
    State& s = state_[at(c)];
    if (s.readOnly) return s.text;
    for (char ch : typed) {
        if (!s.accepted.empty() && s.accepted.find(ch) == std::string::npos) continue;
        if (s.maxLength > 0 && static_cast<int>(s.text.size()) >= s.maxLength) continue;
        s.text.push_back(ch);
    }
    return s.text;
}

bool MemoryView::readOnly(Control c) const { return state_[at(c)].readOnly; }
int MemoryView::maxLength(Control c) const { return state_[at(c)].maxLength; }
double MemoryView::scale(Control c) const { return state_[at(c)].scale; }

int MemoryView::runPosted() {
    int ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(postedMutex_);
            if (posted_.empty()) break;
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        fn();
        ++ran;
    }
    return ran;
}

}  // namespace selvane::ui
