#pragma once
// The window as the window logic sees it. Every call goes through to the real
// view, with two rules:
// - processEvents is the one place where the logic lets the interface process
//   its pending events, and it refuses while the calling thread holds the
//   link: a handler delivered then could wait for the lock its own caller
//   holds, and the window would freeze for good. A refusal is reported to a
//   hook (tests make it a failure).
//   The modal choosers and the question run an event loop of their own and
//   are refused in the same way (a chooser is then cancelled, the question
//   answered No).
// - once the window is closed (FormDestroy), nothing reaches the real view any
//   more: setters do nothing, getters give neutral values, processEvents and
//   post do nothing, a chooser is cancelled and a question answered No.
#include <atomic>
#include <functional>

#include "serial/link_flags.h"
#include "ui/view.h"

namespace selvane::form {

class GuardedView : public ui::View {
public:
    GuardedView(ui::View& window, const serial::LinkFlags& link) : window_(window), link_(link) {}

    void close() { closed_.store(true); }
    bool closed() const { return closed_.load(); }
    // Runs at every refused processEvents because this thread held the link.
    void setRefusalHook(std::function<void()> hook) { refusalHook_ = std::move(hook); }
    int refusals() const { return refusals_; }

    std::string text(ui::Control c) const override;
    void setText(ui::Control c, const std::string& text) override;
    bool visible(ui::Control c) const override;
    void setVisible(ui::Control c, bool shown) override;
    bool enabled(ui::Control c) const override;
    void setEnabled(ui::Control c, bool on) override;
    void setReadOnly(ui::Control c, bool readOnly) override;
    void setMaxLength(ui::Control c, int length) override;
    void setAcceptedChars(ui::Control c, const std::string& chars) override;
    uint32_t fill(ui::Control c) const override;
    void setFill(ui::Control c, uint32_t argb) override;
    int itemIndex(ui::Control c) const override;
    void setItemIndex(ui::Control c, int index) override;
    std::vector<std::string> items(ui::Control c) const override;
    void setItems(ui::Control c, const std::vector<std::string>& items) override;
    std::vector<std::string> itemDetails(ui::Control c) const override;
    void setItemDetails(ui::Control c, const std::vector<std::string>& details) override;
    bool checked(ui::Control c) const override;
    void setChecked(ui::Control c, bool on) override;
    int value(ui::Control c) const override;
    void setValue(ui::Control c, int value) override;
    ui::Rect geometry(ui::Control c) const override;
    void setGeometry(ui::Control c, const ui::Rect& r) override;
    void setScale(ui::Control c, double scale) override;
    int clientWidth() const override;
    int clientHeight() const override;
    void setClientSize(int width, int height) override;
    bool timerEnabled(ui::TimerId t) const override;
    void setTimerEnabled(ui::TimerId t, bool on) override;
    int timerInterval(ui::TimerId t) const override;
    void setTimerInterval(ui::TimerId t, int ms) override;
    void processEvents() override;
    void post(std::function<void()> fn) override;
    void showError(const std::string& message) override;
    void showInformation(const std::string& message) override;
    bool openUrl(const std::string& address) override;
    std::optional<std::string> chooseOpenFile(const ui::FileDialog& dialog) override;
    std::optional<std::string> chooseSaveFile(const ui::FileDialog& dialog) override;
    bool confirm(const std::string& question) override;
    std::optional<int> chooseFromList(const ui::ListChoice& choice) override;
    bool confirmChanges(const ui::ChangeConfirmation& changes) override;

private:
    // False (and the refusal counted) when this thread holds the link.
    bool mayRunEventLoop();

    ui::View& window_;
    const serial::LinkFlags& link_;
    std::atomic<bool> closed_{false};  // post() may be called from any thread
    int refusals_ = 0;
    std::function<void()> refusalHook_;
};

}  // namespace selvane::form
