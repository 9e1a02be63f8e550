// Checks on the control table (ui/controls.def): the things a hand-edited table of a few hundred
// lines gets wrong: a name whose kind does not match its prefix, a parent that is not a container,
// a control placed outside its parent or on top of a neighbour, a page panel too many or missing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/control.h"

namespace selvane::ui {
namespace {

Control at(int i) { return static_cast<Control>(i); }

std::vector<Control> allControls() {
    std::vector<Control> all;
    for (int i = 0; i < controlCount; ++i) all.push_back(at(i));
    return all;
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

TEST(ControlTable, EveryNameIsFoundAgainUnderItsOwnControl) {
    std::set<std::string_view> seen;
    for (Control c : allControls()) {
        const char* name = controlInfo(c).name;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
        EXPECT_EQ(controlByName(name), c) << name;
    }
    EXPECT_EQ(controlByName(""), std::nullopt);
    EXPECT_EQ(controlByName("Button_Start"), std::nullopt);  // names are case-sensitive
    EXPECT_EQ(controlByName("Timer1"), std::nullopt);        // timers are not controls
}

TEST(ControlTable, KindFollowsTheNamePrefix) {
    // Longest prefixes first, so "ComboEdit_" wins over a shorter match.
    const std::vector<std::pair<std::string_view, ControlKind>> prefixes = {
        // clang-format off
        {"ProgressBar", ControlKind::ProgressBar}, {"ComboEdit_", ControlKind::ComboEdit},
        {"NumberBox", ControlKind::NumberBox},     {"Switch_", ControlKind::Switch},
        {"Button_", ControlKind::Button},          {"Circle", ControlKind::Circle},
        {"Panel_", ControlKind::Panel},            {"Image_", ControlKind::Image},
        {"Label", ControlKind::Label},             {"Edit_", ControlKind::Edit},
        {"Text_", ControlKind::Text},              {"Form1", ControlKind::Form},
        {"List_", ControlKind::List},
        // clang-format on
    };
    for (Control c : allControls()) {
        const ControlInfo& info = controlInfo(c);
        const std::string_view name = info.name;
        bool matched = false;
        for (const auto& [prefix, kind] : prefixes) {
            if (!name.starts_with(prefix)) continue;
            EXPECT_EQ(static_cast<int>(info.kind), static_cast<int>(kind)) << name;
            matched = true;
            break;
        }
        EXPECT_TRUE(matched) << "no known prefix: " << name;
    }
}

TEST(ControlTable, ParentsAreContainersAndLeadToTheForm) {
    EXPECT_EQ(static_cast<int>(Control::Form1), 0);
    EXPECT_EQ(controlInfo(Control::Form1).parent, Control::Form1);
    for (Control c : allControls()) {
        if (c == Control::Form1) continue;
        const ControlInfo& info = controlInfo(c);
        EXPECT_NE(info.kind, ControlKind::Form) << info.name;
        const ControlKind parentKind = controlInfo(info.parent).kind;
        EXPECT_TRUE(parentKind == ControlKind::Form || parentKind == ControlKind::Panel)
            << info.name << " sits in " << controlInfo(info.parent).name;
        // The chain of parents ends at the form without a cycle.
        Control up = c;
        int steps = 0;
        while (up != Control::Form1 && steps <= controlCount) {
            up = controlInfo(up).parent;
            ++steps;
        }
        EXPECT_EQ(up, Control::Form1) << info.name << " does not lead to the form";
    }
}

// The eight pages of the form, and the two laid over the main and details
// pages (the live plot, the traffic log), which take a page's place too.
TEST(ControlTable, ThePagesAreTheEightPanelsOfTheFormAndTheTwoLaidOverThem) {
    // clang-format off
    const std::set<std::string> expected = {"Panel_setCOM",    "Panel_main",    "Panel_setup",
                                            "Panel_advSetup",  "Panel_details", "Panel_schedule",
                                            "Panel_Fw",        "Panel_extdSetup",
                                            "Panel_plot",      "Panel_traffic"};
    // clang-format on
    std::set<std::string> pages;
    for (Control c : allControls()) {
        const ControlInfo& info = controlInfo(c);
        if (info.kind != ControlKind::Panel || info.parent != Control::Form1) continue;
        pages.insert(info.name);
        EXPECT_EQ(info.design, (Rect{0, 60, 800, 420})) << info.name;
        // The window starts on the connection page and shows no other page.
        EXPECT_EQ(info.shownAtStart, c == Control::Panel_setCOM) << info.name;
    }
    EXPECT_EQ(pages, expected);
    // The status box is a box inside the main page, not a page.
    EXPECT_EQ(controlInfo(Control::Panel_status).parent, Control::Panel_main);
}

// What the window builds at start and what it builds when a panel is first
// shown: the header, the connection page and the status line at start; each
// other page, and each box laid over a page, with what lies inside it.
TEST(ControlTable, BuildGroupsAreTheStartAndEachPanelHiddenByDesign) {
    using C = Control;
    const std::pair<C, C> cases[] = {
        // clang-format off
        {C::Form1, C::Form1},                     {C::Image_logo, C::Form1},
        {C::Button_home, C::Form1},               {C::Label_linkStatus, C::Form1},
        {C::Panel_setCOM, C::Form1},              {C::ComboEdit_COMPorts, C::Form1},
        {C::Panel_findDrives, C::Panel_findDrives}, {C::List_findDrives, C::Panel_findDrives},
        {C::Panel_main, C::Panel_main},           {C::Button_start, C::Panel_main},
        {C::Panel_status, C::Panel_main},         {C::Circle38, C::Panel_main},
        {C::Edit_kpPosLoop, C::Panel_advSetup},   {C::Edit_schedTarg6, C::Panel_schedule},
        {C::Panel_plotArea, C::Panel_plot},       {C::Text_traffic, C::Panel_traffic},
        // clang-format on
    };
    for (const auto& [control, group] : cases)
        EXPECT_EQ(buildGroupOf(control), group) << controlInfo(control).name;
    std::set<C> groups;
    for (Control c : allControls()) {
        const ControlInfo& info = controlInfo(c);
        groups.insert(buildGroupOf(c));
        if (c == C::Form1) continue;
        // Built in table order, a group finds every parent built: the
        // parent is in the same group or in one built before it.
        EXPECT_LT(static_cast<int>(info.parent), static_cast<int>(c)) << info.name;
        const C group = buildGroupOf(c);
        const C parentGroup = buildGroupOf(info.parent);
        EXPECT_TRUE(parentGroup == group || (group == c && builtWhenShown(c))) << info.name;
    }
    // The start, nine pages and the box of drives found.
    EXPECT_EQ(groups.size(), 11u);
}

TEST(ControlTable, EveryControlLiesInsideItsParent) {
    const Rect& form = controlInfo(Control::Form1).design;
    EXPECT_EQ(form, (Rect{0, 0, 800, 480}));
    for (Control c : allControls()) {
        if (c == Control::Form1) continue;
        const ControlInfo& info = controlInfo(c);
        const Rect& r = info.design;
        const Rect& p = controlInfo(info.parent).design;
        EXPECT_GT(r.width, 0) << info.name;
        EXPECT_GT(r.height, 0) << info.name;
        EXPECT_GE(r.x, 0) << info.name;
        EXPECT_GE(r.y, 0) << info.name;
        EXPECT_LE(r.x + r.width, p.width)
            << info.name << " overruns " << controlInfo(info.parent).name;
        EXPECT_LE(r.y + r.height, p.height)
            << info.name << " overruns " << controlInfo(info.parent).name;
    }
}

TEST(ControlTable, ControlsShownTogetherDoNotCoverEachOther) {
    // Controls hidden at start may share a place with others by design (hints over their buttons,
    // the schedule buttons in the slot of a hidden step, the result text over the progress bar).
    // Among the controls shown at start only the emergency caption touches its button on purpose.
    // The status line lies over the foot of every page, where no page has a control.
    const std::set<std::pair<Control, Control>> intended = {
        {Control::Button_emergency, Control::LabelEmer},
        {Control::Panel_setCOM, Control::Label_linkStatus},
    };
    const std::vector<Control> all = allControls();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ControlInfo& a = controlInfo(all[i]);
        if (all[i] == Control::Form1 || !a.shownAtStart) continue;
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const ControlInfo& b = controlInfo(all[j]);
            if (!b.shownAtStart || b.parent != a.parent) continue;
            if (intended.contains({all[i], all[j]}) || intended.contains({all[j], all[i]}))
                continue;
            EXPECT_FALSE(overlaps(a.design, b.design)) << a.name << " and " << b.name << " overlap";
        }
    }
}

TEST(ControlTable, SelectorItemListsHaveNoEmptyItems) {
    for (Control c : allControls()) {
        const ControlInfo& info = controlInfo(c);
        const std::string_view text = info.text;
        if (info.kind != ControlKind::ComboEdit) {
            EXPECT_EQ(text.find('|'), std::string_view::npos) << info.name;
            continue;
        }
        if (text.empty()) continue;  // filled at run time (the port list)
        EXPECT_FALSE(text.starts_with('|') || text.ends_with('|')) << info.name;
        EXPECT_EQ(text.find("||"), std::string_view::npos) << info.name;
    }
}

}  // namespace
}  // namespace selvane::ui
