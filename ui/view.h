#pragma once
// The narrow interface through which the window logic talks to the window.
// The Qt window implements it with real widgets; tests and headless tools use
// MemoryView, which keeps the same state in memory.
//
// Selector (ComboEdit) contract, the same in every implementation:
// - the shown text and the item index are separate, as in an editable
//   selector: setItemIndex(i) with a valid i also sets the text to item i;
//   setText never changes the index;
// - setItems replaces the items and keeps the index when it is still in range
//   (else -1); it does not change the text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/choices.h"
#include "ui/control.h"
#include "ui/file_dialog.h"

namespace selvane::ui {

enum class TimerId : uint8_t { Timer1, Timer2, Timer3, Timer_Hint };
constexpr int timerCount = 4;

// Colours are 32-bit ARGB.
namespace colour {
constexpr uint32_t red = 0xFFFF0000;
constexpr uint32_t green = 0xFF008000;
constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t darkGrey = 0xFF404040;
}  // namespace colour

class View {
public:
    virtual ~View() = default;

    virtual std::string text(Control c) const = 0;
    virtual void setText(Control c, const std::string& text) = 0;
    virtual bool visible(Control c) const = 0;
    virtual void setVisible(Control c, bool shown) = 0;
    virtual bool enabled(Control c) const = 0;
    virtual void setEnabled(Control c, bool on) = 0;

    // Input rules of edit fields: read-only, maximum length, accepted characters
    // (every other typed character is ignored; an empty set accepts all).
    virtual void setReadOnly(Control c, bool readOnly) = 0;
    virtual void setMaxLength(Control c, int length) = 0;
    virtual void setAcceptedChars(Control c, const std::string& chars) = 0;

    virtual uint32_t fill(Control c) const = 0;
    virtual void setFill(Control c, uint32_t argb) = 0;

    virtual int itemIndex(Control c) const = 0;
    virtual void setItemIndex(Control c, int index) = 0;
    virtual std::vector<std::string> items(Control c) const = 0;
    virtual void setItems(Control c, const std::vector<std::string>& items) = 0;
    // A selector's item list may show a detail beside each item (the
    // adapter behind a port name); the item itself stays what it is. Detail i
    // belongs to item i; missing ones are empty.
    virtual std::vector<std::string> itemDetails(Control c) const = 0;
    virtual void setItemDetails(Control c, const std::vector<std::string>& details) = 0;

    virtual bool checked(Control c) const = 0;  // switches
    virtual void setChecked(Control c, bool on) = 0;
    virtual int value(Control c) const = 0;  // progress bars and number boxes
    virtual void setValue(Control c, int value) = 0;

    virtual Rect geometry(Control c) const = 0;
    virtual void setGeometry(Control c, const Rect& r) = 0;
    virtual void setScale(Control c, double scale) = 0;

    virtual int clientWidth() const = 0;
    virtual int clientHeight() const = 0;
    virtual void setClientSize(int width, int height) = 0;

    virtual bool timerEnabled(TimerId t) const = 0;
    virtual void setTimerEnabled(TimerId t, bool on) = 0;
    virtual int timerInterval(TimerId t) const = 0;
    virtual void setTimerInterval(TimerId t, int ms) = 0;

    // Lets the interface handle its pending events (repaints, clicks).
    virtual void processEvents() = 0;
    // Runs fn later on the interface thread; callable from any thread.
    virtual void post(std::function<void()> fn) = 0;
    // The application's standard error display (a modal message box).
    virtual void showError(const std::string& message) = 0;
    // A message that informs (what an operation did), as a modal message box.
    virtual void showInformation(const std::string& message) = 0;
    // Hands an address to the system, which opens it in the browser; false
    // when no program could be started for it.
    virtual bool openUrl(const std::string& address) = 0;

    // Modal choosers and a question. Each runs its own event loop until the
    // user answers, so the logic asks only inside a user operation and never
    // while it holds the link.
    // The file chosen to read (an existing file), or nullopt when cancelled.
    virtual std::optional<std::string> chooseOpenFile(const FileDialog& dialog) = 0;
    // The file chosen to write, with the default extension added to a name
    // without one, or nullopt when cancelled.
    virtual std::optional<std::string> chooseSaveFile(const FileDialog& dialog) = 0;
    // A yes/no question whose default answer is No; true for Yes.
    virtual bool confirm(const std::string& question) = 0;
    // A line picked from a list: its index, -1 for the other button, or
    // nullopt when cancelled.
    virtual std::optional<int> chooseFromList(const ListChoice& choice) = 0;
    // A table of changes shown with a yes/no question (default No); true
    // for Yes.
    virtual bool confirmChanges(const ChangeConfirmation& changes) = 0;
};

}  // namespace selvane::ui
