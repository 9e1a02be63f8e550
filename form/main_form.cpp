#include "form/main_form.h"

#include <algorithm>

namespace selvane::ui {

Control pagePanel(int pageCode) {
    switch (pageCode) {
        case page::connection: return Control::Panel_setCOM;
        case page::main: return Control::Panel_main;
        case page::setup: return Control::Panel_setup;
        case page::advancedSetup: return Control::Panel_advSetup;
        case page::details: return Control::Panel_details;
        case page::schedule: return Control::Panel_schedule;
        case page::firmware: return Control::Panel_Fw;
        default: return Control::Panel_extdSetup;
    }
}

int languageIdForLocale(const std::string& localeName) {
    // "it_IT", "it_IT.UTF-8", "it_IT@euro" → Italian (Italy); other regions of
    // Italian get their own ids, which select English like every other language.
    std::string base = localeName.substr(0, localeName.find_first_of(".@"));
    std::replace(base.begin(), base.end(), '-', '_');
    if (base == "it_IT") return languageItalianItaly;
    if (base == "it_CH") return 2064;
    if (base.rfind("it", 0) == 0) return 16;  // Italian, region not known
    return 1033;                              // English and everything else
}

MainForm::MainForm(View& v, drive::DriveLink& l, FormSettings s, PortEnumerator ports)
    : view(v), link(l), settings(std::move(s)), ports_(std::move(ports)) {}

}  // namespace selvane::ui
