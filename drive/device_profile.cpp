#include "drive/device_profile.h"

namespace selvane::drive {
namespace {

using C = ui::Control;

void set(ProfileView& v, std::initializer_list<C> controls, bool shown) {
    for (C c : controls) v.visibility.emplace_back(c, shown);
}

// Rows of the details page that depend on the model.
constexpr std::initializer_list<C> kJogButtonRows = {C::Label25,  C::Label26,  C::Label27,
                                                     C::Circle25, C::Circle26, C::Circle27};
constexpr std::initializer_list<C> kInputRows = {C::Label29,  C::Label30,  C::Label31,
                                                 C::Circle29, C::Circle30, C::Circle31};

}  // namespace

ProfileView profileView(const DeviceIdentity& id) {
    ProfileView v;
    set(v, {C::Label32, C::Label33, C::Switch_ModBus}, hasFieldbus(id));

    // Two temperatures (motor and electronics) in layout 1, one in layout 0.
    if (id.deviceProfile == 1 || id.deviceProfile == 0) {
        const bool two = id.deviceProfile == 1;
        v.twoTemperatures = two;
        set(v, {C::Edit_TempElt, C::Label_TempMot, C::Label_TempElt}, two);
    }

    set(v, {C::Label43, C::Circle43}, false);
    set(v, kJogButtonRows, false);
    set(v, kInputRows, false);
    set(v, {C::Label28, C::Circle28}, true);

    // A drive with a brake variant has an auto brake selector where the
    // others have the axis torque selector.
    set(v, {C::ComboEdit_disabilitaFreno, C::Label_disabilitaFreno}, id.brakeVariant != 0);
    set(v, {C::ComboEdit_Coppia, C::Label_Coppia}, id.brakeVariant == 0);

    // Inputs and outputs by model.
    bool out1 = false;
    bool out2and3 = false;
    if (id.modelIndex == 0) {
        set(v, kInputRows, true);
        out1 = out2and3 = true;
    } else if (id.modelIndex == 1) {
        set(v, kJogButtonRows, true);
        set(v, kInputRows, true);
        out1 = true;
    }

    // Current loop and start torque exist in layout 0 only; the over voltage,
    // motor overtemperature, count error and Hall sequence alarms in layout 1.
    const bool layout0 = id.deviceProfile == 0;
    set(v,
        {C::Label_startTorq, C::Label_startTorqTime, C::Label_maxCurr, C::Label_kpCurr,
         C::Label_kiCurr, C::Edit_startTorq, C::Edit_startTorqTime, C::Edit_maxCurr,
         C::Edit_kpCurrLoop, C::Edit_kiCurrLoop},
        layout0);
    set(v,
        {C::Label39, C::Label40, C::Label41, C::Label42, C::Circle39, C::Circle40, C::Circle41,
         C::Circle42},
        !layout0);

    set(v, {C::Label_out1, C::ComboEdit_out1}, out1);
    set(v, {C::Label_out2, C::ComboEdit_out2, C::Label_out3, C::ComboEdit_out3}, out2and3);

    // The gear ratio is shown in the information text only.
    set(v, {C::Label_gearRatio, C::Edit_gearRatio}, false);
    return v;
}

const std::vector<ui::Control>& motionButtons() {
    static const std::vector<ui::Control> buttons = {
        C::Button_jogInc, C::Button_jogDec, C::Button_emergency, C::Button_start,
        C::Button_stop,   C::Button_reset,  C::Button_reset1};
    return buttons;
}

}  // namespace selvane::drive
