#include "form/navigation.h"

#include <utility>

namespace selvane::form {
namespace {

using C = ui::Control;

constexpr C kPageButtons[] = {C::Button_normal, C::Button_normal_2, C::Button_advanced,
                              C::Button_advanced_2, C::Button_extended};
constexpr C kWindowButtons[] = {C::Button_back, C::Button_setup, C::Button_Fw, C::Button_home,
                                C::Button_schedule};

}  // namespace

ui::Control pagePanel(int pageCode) {
    switch (pageCode) {
        case page::connection: return C::Panel_setCOM;
        case page::main: return C::Panel_main;
        case page::setup: return C::Panel_setup;
        case page::advancedSetup: return C::Panel_advSetup;
        case page::details: return C::Panel_details;
        case page::schedule: return C::Panel_schedule;
        case page::firmware: return C::Panel_Fw;
        default: return C::Panel_extdSetup;
    }
}

void Navigation::bind(Bindings& bindings) {
    const std::pair<C, void (Navigation::*)()> clicks[] = {
        {C::Button_home, &Navigation::Button_homeClick},
        {C::Button_back, &Navigation::Button_backClick},
        {C::Button_setup, &Navigation::Button_setupClick},
        {C::Button_schedule, &Navigation::Button_scheduleClick},
        {C::Button_Fw, &Navigation::Button_FwClick},
        {C::Button_details, &Navigation::Button_detailsClick},
        {C::Button_normal, &Navigation::Button_normalClick},
        {C::Button_normal_2, &Navigation::Button_normalClick},
        {C::Button_advanced, &Navigation::Button_advancedClick},
        {C::Button_advanced_2, &Navigation::Button_advancedClick},
        {C::Button_extended, &Navigation::Button_extendedClick},
    };
    for (const auto& [control, handler] : clicks)
        bindings.on(control, UiEvent::Click, [this, h = handler] { (this->*h)(); });
}

void Navigation::onPageLoad(int pageCode, std::function<void()> work) {
    loads_.at(static_cast<std::size_t>(pageCode)).add(std::move(work));
}

void Navigation::goToPage(int pageCode) { ctx_.pages.currentPage = showPage(pageCode); }

int Navigation::showPage(int pageCode) {
    ui::View& view = ctx_.view;
    for (C b : kPageButtons) view.setEnabled(b, false);
    for (int p = page::first; p <= page::last; ++p) view.setVisible(pagePanel(p), false);
    for (C b : kWindowButtons) view.setVisible(b, true);

    switch (pageCode) {
        case page::connection:
            if (ctx_.scheduleRunning) {
                // A running schedule keeps the port: show its page instead.
                view.setVisible(C::Panel_main, true);
                break;
            }
            view.setTimerEnabled(ui::TimerId::Timer1, false);
            view.setTimerEnabled(ui::TimerId::Timer2, false);
            connection_.disconnect();
            view.setVisible(C::Panel_setCOM, true);
            for (C c :
                 {C::Button_Fw, C::Button_setup, C::Button_schedule, C::Button_back, C::Button_home,
                  C::Label_comError, C::Label_idError, C::Label_noSelectError, C::Text_infoShort})
                view.setVisible(c, false);
            load(pageCode);
            break;
        case page::main:
            ctx_.poll.pollSlot = 0;
            view.setTimerEnabled(ui::TimerId::Timer1, true);
            view.setTimerEnabled(ui::TimerId::Timer2, false);
            load(pageCode);
            view.setVisible(C::Panel_main, true);
            break;
        case page::setup:
        case page::advancedSetup:
        case page::extendedSetup:
            view.setTimerEnabled(ui::TimerId::Timer1, false);
            view.setTimerEnabled(ui::TimerId::Timer2, true);
            view.setVisible(pagePanel(pageCode), true);
            // The panel is drawn before its parameters are read.
            view.processEvents();
            load(pageCode);
            break;
        case page::details:
            load(pageCode);
            view.setTimerEnabled(ui::TimerId::Timer1, true);
            view.setVisible(C::Panel_details, true);
            break;
        case page::schedule:
            // The schedule page polls as the main page does: a run shows
            // where the axis stands, and the status line stays current.
            ctx_.poll.pollSlot = 0;
            view.setTimerEnabled(ui::TimerId::Timer1, true);
            view.setTimerEnabled(ui::TimerId::Timer2, false);
            view.setVisible(C::Panel_schedule, true);
            break;
        case page::firmware:
            view.setTimerEnabled(ui::TimerId::Timer1, false);
            view.setTimerEnabled(ui::TimerId::Timer2, false);
            view.setVisible(C::Button_setup, false);
            view.setVisible(C::Button_schedule, false);
            view.setVisible(C::Panel_Fw, true);
            load(pageCode);
            break;
        default: break;
    }
    // The model line belongs to the pages of a connected drive.
    if (pageCode != page::connection) view.setVisible(C::Text_infoShort, true);

    ctx_.pages.previousPage = ctx_.pages.currentPage;
    for (C b : kPageButtons) view.setEnabled(b, true);
    pageShown_.run();
    return pageCode;
}

void Navigation::navigateTo(int pageCode) {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    if (ctx_.pages.currentPage != pageCode) goToPage(pageCode);
}

void Navigation::Button_setupClick() { navigateTo(page::setup); }
void Navigation::Button_normalClick() { navigateTo(page::setup); }
void Navigation::Button_advancedClick() { navigateTo(page::advancedSetup); }
void Navigation::Button_extendedClick() { navigateTo(page::extendedSetup); }
void Navigation::Button_detailsClick() { navigateTo(page::details); }
void Navigation::Button_scheduleClick() { navigateTo(page::schedule); }
void Navigation::Button_FwClick() { navigateTo(page::firmware); }

void Navigation::Button_homeClick() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    if (ctx_.pages.currentPage == page::connection) {
        // A running schedule keeps the port it uses: the main page instead.
        if (ctx_.scheduleRunning) {
            goToPage(page::main);
            return;
        }
        // Opens the port with the chosen line, without identifying the drive.
        connection_.connect();
        connection_.validateNodeId();
        return;
    }
    if (ctx_.pages.currentPage != page::main) goToPage(page::main);
}

void Navigation::Button_backClick() {
    const ReentryGuard operation = ctx_.startOperation();
    if (!operation) return;
    if (ctx_.pages.currentPage == page::main) {
        // A running schedule keeps the port it uses: the main page stays.
        if (ctx_.scheduleRunning) return;
        goToPage(page::connection);
        ctx_.view.setTimerEnabled(ui::TimerId::Timer1, false);
        ctx_.view.setTimerEnabled(ui::TimerId::Timer2, false);
        connection_.disconnect();
        return;
    }
    const int previous = ctx_.pages.previousPage;
    goToPage(previous == page::connection && ctx_.scheduleRunning ? page::main : previous);
}

}  // namespace selvane::form
