#pragma once
// A View that keeps every property in memory, starting from the design values
// of the control table. Used by tests and headless tools; typeText plays a user
// typing into an edit field under its input rules.
#include <array>
#include <deque>
#include <mutex>

#include "ui/view.h"

namespace selvane::ui {

class MemoryView : public View {
public:
    MemoryView();

    std::string text(Control c) const override;
    void setText(Control c, const std::string& text) override;
    bool visible(Control c) const override;
    void setVisible(Control c, bool shown) override;
    bool enabled(Control c) const override;
    void setEnabled(Control c, bool on) override;
    void setReadOnly(Control c, bool readOnly) override;
    void setMaxLength(Control c, int length) override;
    void setAcceptedChars(Control c, const std::string& chars) override;
    uint32_t fill(Control c) const override;
    void setFill(Control c, uint32_t argb) override;
    int itemIndex(Control c) const override;
    void setItemIndex(Control c, int index) override;
    std::vector<std::string> items(Control c) const override;
    void setItems(Control c, const std::vector<std::string>& items) override;
    std::vector<std::string> itemDetails(Control c) const override;
    void setItemDetails(Control c, const std::vector<std::string>& details) override;
    bool checked(Control c) const override;
    void setChecked(Control c, bool on) override;
    int value(Control c) const override;
    void setValue(Control c, int value) override;
    Rect geometry(Control c) const override;
    void setGeometry(Control c, const Rect& r) override;
    void setScale(Control c, double scale) override;
    int clientWidth() const override { return width_; }
    int clientHeight() const override { return height_; }
    void setClientSize(int width, int height) override;
    bool timerEnabled(TimerId t) const override;
    void setTimerEnabled(TimerId t, bool on) override;
    int timerInterval(TimerId t) const override;
    void setTimerInterval(TimerId t, int ms) override;
    void processEvents() override;
    void post(std::function<void()> fn) override;
    void showError(const std::string& message) override;
    void showInformation(const std::string& message) override;
    bool openUrl(const std::string& address) override;
    std::optional<std::string> chooseOpenFile(const FileDialog& dialog) override;
    std::optional<std::string> chooseSaveFile(const FileDialog& dialog) override;
    bool confirm(const std::string& question) override;
    std::optional<int> chooseFromList(const ListChoice& choice) override;
    bool confirmChanges(const ChangeConfirmation& changes) override;

    // Test helpers.
    // Types text at the end of an edit field, keystroke by keystroke, under the
    // field's rules; returns the field's text afterwards.
    std::string typeText(Control c, const std::string& typed);
    bool readOnly(Control c) const;
    int maxLength(Control c) const;
    double scale(Control c) const;
    // Runs what was posted so far; returns how many functions ran.
    int runPosted();
    std::vector<std::string> errors;
    std::vector<std::string> informations;
    std::vector<std::string> openedUrls;
    // False plays a machine without a browser: openUrl then fails.
    bool browserAvailable = true;
    // The user's answers to the choosers and questions, taken in order; with
    // none left a chooser is cancelled and a question answered No. A saved
    // name gets the default extension as the real chooser adds it.
    std::deque<std::optional<std::string>> openFileAnswers;
    std::deque<std::optional<std::string>> saveFileAnswers;
    std::deque<bool> confirmAnswers;
    // Picks from lists (an index, -1 for the other button, nullopt to
    // cancel) and answers to change tables; with none left a list is
    // cancelled and a table answered No.
    std::deque<std::optional<int>> listAnswers;
    std::deque<bool> changeAnswers;
    // What was asked, in order.
    std::vector<FileDialog> openFileDialogs;
    std::vector<FileDialog> saveFileDialogs;
    std::vector<std::string> questions;
    std::vector<ListChoice> listChoices;
    std::vector<ChangeConfirmation> changeConfirmations;
    int processEventsCalls = 0;
    // Runs whenever the logic lets the interface process its events: a test
    // plays the user acting meanwhile.
    std::function<void()> onProcessEvents;

private:
    struct State {
        std::string text;
        bool visible = true;
        bool enabled = true;
        bool readOnly = false;
        int maxLength = 0;
        std::string accepted;
        uint32_t fill = colour::white;
        int itemIndex = -1;
        std::vector<std::string> items;
        std::vector<std::string> itemDetails;
        bool checked = false;
        int value = 0;
        Rect geometry;
        double scale = 1.0;
    };
    struct TimerState {
        bool enabled = false;
        int interval = 1000;
    };
    std::array<State, controlCount> state_;
    std::array<TimerState, timerCount> timers_;
    int width_ = 800;
    int height_ = 480;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace selvane::ui
