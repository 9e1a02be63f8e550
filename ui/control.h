#pragma once
// Every control of the window is named once, in controls.def; this header
// turns that list into an enum, so a misspelt control is a compile error, and
// into a table of design properties that the real window builds itself from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane::ui {

enum class ControlKind : uint8_t {
    Form,         // the window itself
    Panel,        // a page or a box inside a page
    Button,       // push button; tool buttons are round and show an icon
    Label,        // one line of text
    Text,         // multi-line text block
    Edit,         // one-line edit field
    ComboEdit,    // editable selector with an item list
    Switch,       // on/off switch
    Circle,       // round indicator with a fill colour
    Image,        // picture (logo, flags)
    ProgressBar,  // 0..100
    NumberBox,    // numeric field (hidden hand-over value)
    List,         // a list of items, one of which may be chosen
};

enum class Control : uint16_t {
#define CONTROL(name, kind, parent, x, y, w, h, shown, text) name,
#include "ui/controls.def"
#undef CONTROL
    Count
};

constexpr int controlCount = static_cast<int>(Control::Count);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct ControlInfo {
    const char* name;
    ControlKind kind;
    Control parent;     // Form1 for the window's own children
    Rect design;        // designed position and size, relative to the parent
    bool shownAtStart;  // designed visibility
    const char* text;   // design text; for a ComboEdit the items, separated by '|'
};

const ControlInfo& controlInfo(Control c);
// The designed items of a selector (its design text split at '|').
std::vector<std::string> designItems(Control c);
std::optional<Control> controlByName(std::string_view name);

// The window builds its widgets in groups. A panel hidden by design (a page
// other than the connection page, a box laid over a page) is built when it is
// first shown, with every control inside it down to the next such panel; the
// rest (the header, the connection page, the status line) with the window.
bool builtWhenShown(Control c);
// The group c is built with: the nearest panel built when shown that holds c
// (c itself for such a panel), or Form1 for a control built with the window.
Control buildGroupOf(Control c);

}  // namespace selvane::ui
