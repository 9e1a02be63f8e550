#include "app/presentation.h"

#include <array>
#include <utility>

namespace selvane::app {
namespace {

using C = ui::Control;
using Picture = PictureWidget::Picture;

constexpr auto centred = Qt::AlignCenter;
constexpr auto besideSwitch = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto fromTheTop = Qt::AlignLeft | Qt::AlignTop;

// Every control whose look is not the plain one of its kind. Pages and boxes
// (panels) take their role from where they sit, below.
const std::pair<C, Presentation> kPresentations[] = {
    // Round tool buttons: a glyph instead of a caption.
    {C::Button_home, {.glyph = Glyph::Home, .role = "tool"}},
    {C::Button_back, {.glyph = Glyph::Back, .role = "tool"}},
    {C::Button_setup, {.glyph = Glyph::Gear, .role = "tool"}},
    {C::Button_schedule, {.glyph = Glyph::Clock, .role = "tool"}},
    {C::Button_Fw, {.glyph = Glyph::Firmware, .role = "tool"}},
    {C::Button_details, {.glyph = Glyph::Info, .role = "tool"}},
    {C::Button_reset, {.glyph = Glyph::Reset, .role = "tool"}},
    {C::Button_reset1, {.glyph = Glyph::Reset, .role = "tool"}},
    {C::Button_addSchedule, {.glyph = Glyph::Plus, .role = "tool"}},
    {C::Button_removeSchedule, {.glyph = Glyph::Minus, .role = "tool"}},
    {C::Button_schedStart, {.glyph = Glyph::Play, .role = "tool"}},
    {C::Button_schedStop, {.glyph = Glyph::Stop, .role = "tool"}},
    {C::Button_SelectFwFile, {.glyph = Glyph::Folder, .role = "tool"}},
    {C::Button_bootMode, {.glyph = Glyph::Boot, .role = "tool"}},
    {C::Button_ProgramFirmware, {.glyph = Glyph::Upload, .role = "tool"}},
    {C::Button_emergency, {.glyph = Glyph::Emergency, .role = "emergency"}},
    // Text buttons.
    {C::Button_advanced, {.role = "nav"}},
    {C::Button_advanced_2, {.role = "nav"}},
    {C::Button_normal, {.role = "nav"}},
    {C::Button_normal_2, {.role = "nav"}},
    {C::Button_extended, {.role = "nav"}},
    {C::Button_Preset, {.role = "secondary"}},
    // Both pages' DEFAULT look alike.
    {C::Button_default, {.role = "secondary"}},
    {C::Button_defaultAdv, {.role = "secondary"}},
    {C::Button_saveSetup, {.role = "secondary"}},
    {C::Button_saveSetupAdv, {.role = "secondary"}},
    {C::Button_restoreSetup, {.role = "secondary"}},
    {C::Button_restoreSetupAdv, {.role = "secondary"}},
    {C::Button_clearSched, {.role = "secondary"}},
    {C::Button_openSched, {.role = "secondary"}},
    {C::Button_saveSched, {.role = "secondary"}},
    {C::Button_searchCOM, {.role = "secondary"}},
    {C::Button_stop, {.role = "danger"}},
    // Labels.
    // Error labels stand in the narrow column right of the fields: a long
    // text takes a second line (the row below belongs to an error that is
    // never shown at the same time).
    {C::Label_connectionError, {.role = "error", .alignment = fromTheTop, .wordWrap = true}},
    {C::Label_idError, {.role = "error", .alignment = fromTheTop, .wordWrap = true}},
    {C::Label_noSelectError, {.role = "error", .alignment = fromTheTop, .wordWrap = true}},
    {C::Label_comError, {.role = "error", .alignment = fromTheTop, .wordWrap = true}},
    // What the connect button is doing or why it stopped: several lines.
    {C::Label_connectDetail, {.role = "detail", .alignment = fromTheTop, .wordWrap = true}},
    // Why a schedule run ended: up to two lines.
    {C::Label_schedResult, {.role = "error", .alignment = fromTheTop, .wordWrap = true}},
    // Whether the drive took a value: one small line under its field,
    // shortened at its end when too narrow (the whole text as a tooltip).
    {C::Label_setupOutcome, {.role = "outcome", .elide = true}},
    {C::Label_advSetupOutcome, {.role = "outcome", .elide = true}},
    // The run under way, or the last file: one line, shortened at its end.
    {C::Label_schedInfo, {.role = "detail", .elide = true}},
    // The status line: one line, shortened at its end when too narrow.
    {C::Label_linkStatus, {.role = "status", .elide = true}},
    {C::Label_mainAlarm, {.role = "banner"}},
    // A stopping command not confirmed, or a command that failed: red, one
    // line, shortened at its end when too narrow.
    {C::Label_motionAlert, {.role = "error", .elide = true}},
    // Hints, centred on or under their button.
    {C::Label_Fw, {.role = "hint", .alignment = centred}},
    {C::Label_setup, {.role = "hint", .alignment = centred}},
    {C::Label_sched, {.role = "hint", .alignment = centred}},
    {C::Label_info, {.role = "hint", .alignment = centred}},
    {C::Label_reset, {.role = "hint", .alignment = centred}},
    {C::Label_reset1, {.role = "hint", .alignment = centred}},
    {C::Label_status, {.role = "heading"}},
    {C::Label_alarms, {.role = "heading"}},
    {C::Label_statDetails, {.role = "heading"}},
    {C::Label34, {.role = "heading"}},
    {C::Label_TempMot, {.role = "caption"}},
    {C::Label_TempElt, {.role = "caption"}},
    {C::Label32, {.role = "caption", .alignment = besideSwitch}},
    {C::Label33, {.role = "caption", .alignment = besideSwitch}},
    {C::LabelEmer, {.role = "caption", .alignment = centred}},
    {C::Text_infoShort, {.role = "info"}},
    {C::Text_info, {.role = "infoBlock"}},
    // The history scrolls when it is longer than its block.
    {C::Text_alarmHistory, {.role = "infoBlock", .scrollable = true}},
    {C::Button_alarmHistory, {.role = "nav"}},
    {C::Button_saveAlarms, {.role = "secondary"}},
    // The boot loader's note beside Boot mode: two lines at most.
    {C::Label_bootNote, {.role = "detail", .alignment = fromTheTop, .wordWrap = true}},
    // Pictures.
    {C::Image_flagIT, {.picture = Picture::FlagItaly}},
    {C::Image_flagEN, {.picture = Picture::FlagUnion}},
};

std::array<Presentation, ui::controlCount> buildTable() {
    std::array<Presentation, ui::controlCount> table{};
    for (int i = 0; i < ui::controlCount; ++i) {
        const ui::ControlInfo& info = ui::controlInfo(static_cast<C>(i));
        if (info.kind == ui::ControlKind::Panel)
            table[static_cast<std::size_t>(i)].role = info.parent == C::Form1 ? "page" : "box";
    }
    for (const auto& [control, look] : kPresentations)
        table[static_cast<std::size_t>(control)] = look;
    return table;
}

}  // namespace

const Presentation& presentationOf(C c) {
    static const std::array<Presentation, ui::controlCount> table = buildTable();
    return table[static_cast<std::size_t>(c)];
}

}  // namespace selvane::app
