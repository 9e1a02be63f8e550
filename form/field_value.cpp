#include "form/field_value.h"

#include <utility>

#include "common/strict_int.h"

namespace selvane::form {
namespace {

using C = ui::Control;

// Each edit field that takes a number, with the label above it.
constexpr std::pair<C, C> kCaptions[] = {
    {C::Edit_nodeID, C::Label_nodeID},
    {C::Edit_target, C::Label_targPosition},
    {C::Edit_preset, C::Label_preset},
    {C::Edit_pulsePerRev, C::Label_pulsePerRev},
    {C::Edit_acceleration, C::Label_acceleration},
    {C::Edit_deceleration, C::Label_deceleration},
    {C::Edit_limit1, C::Label_limit1},
    {C::Edit_limit0, C::Label_limit0},
    {C::Edit_deltaSpacePos, C::Label_deltaSpacePos},
    {C::Edit_deltaSpaceNeg, C::Label_deltaSpaceNeg},
    {C::Edit_workSpeed, C::Label_workSpeed},
    {C::Edit_jogSpeed, C::Label_jogSpeed},
    {C::Edit_jogStepLenght, C::Label_JogStepLenght},
    {C::Edit_maxFollErr, C::Label_maxFoll},
    {C::Edit_posWin, C::Label_posWin},
    {C::Edit_posWinTime, C::Label_posWinTime},
    {C::Edit_kpPosLoop, C::Label_kpPosLoop},
    {C::Edit_kiPosLoop, C::Label_kiPosLoop},
    {C::Edit_maxCurr, C::Label_maxCurr},
    {C::Edit_startTorq, C::Label_startTorq},
    {C::Edit_startTorqTime, C::Label_startTorqTime},
    {C::Edit_kpCurrLoop, C::Label_kpCurr},
    {C::Edit_kiCurrLoop, C::Label_kiCurr},
    {C::Edit_gearRatio, C::Label_gearRatio},
    {C::Edit_schedTarg1, C::Label_SchedTarg1},
    {C::Edit_schedTarg2, C::Label_SchedTarg2},
    {C::Edit_schedTarg3, C::Label_SchedTarg3},
    {C::Edit_schedTarg4, C::Label_SchedTarg4},
    {C::Edit_schedTarg5, C::Label_SchedTarg5},
    {C::Edit_schedTarg6, C::Label_SchedTarg6},
    {C::Edit_schedTemp1, C::Label_SchedTemp1},
    {C::Edit_schedTemp2, C::Label_SchedTemp2},
    {C::Edit_schedTemp3, C::Label_SchedTemp3},
    {C::Edit_schedTemp4, C::Label_SchedTemp4},
    {C::Edit_schedTemp5, C::Label_SchedTemp5},
    {C::Edit_schedTemp6, C::Label_SchedTemp6},
};

}  // namespace

std::string fieldCaption(const ui::View& view, C field) {
    for (const auto& [edit, label] : kCaptions)
        if (edit == field) return view.text(label);
    return ui::controlInfo(field).name;
}

int32_t parseField(const ui::View& view, C field) {
    return parseInt(view.text(field), fieldCaption(view, field));
}

}  // namespace selvane::form
