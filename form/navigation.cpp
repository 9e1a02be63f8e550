#include "form/main_form.h"

namespace selvane::ui {
namespace {

using C = Control;

constexpr Control kPageButtons[] = {C::Button_normal, C::Button_normal_2, C::Button_advanced,
                                    C::Button_advanced_2, C::Button_extended};
constexpr Control kWindowButtons[] = {C::Button_back, C::Button_setup, C::Button_Fw, C::Button_home,
                                      C::Button_schedule};

}  // namespace

int MainForm::showPage(int pageCode) {
    for (Control b : kPageButtons) view.setEnabled(b, false);
    for (int p = page::connection; p <= page::extendedSetup; ++p)
        view.setVisible(pagePanel(p), false);
    for (Control b : kWindowButtons) view.setVisible(b, true);

    switch (pageCode) {
        case page::connection:
            if (scheduleRunning) {
                // A running schedule keeps the port: show its page instead.
                view.setVisible(C::Panel_main, true);
                break;
            }
            view.setTimerEnabled(TimerId::Timer1, false);
            view.setTimerEnabled(TimerId::Timer2, false);
            disconnect();
            view.setVisible(C::Panel_setCOM, true);
            for (Control c :
                 {C::Button_Fw, C::Button_setup, C::Button_schedule, C::Button_back, C::Button_home,
                  C::Label_comError, C::Label_idError, C::Label_noSelectError, C::Text_infoShort})
                view.setVisible(c, false);
            break;
        case page::main:
            poll.pollSlot = 0;
            view.setTimerEnabled(TimerId::Timer1, true);
            view.setTimerEnabled(TimerId::Timer2, false);
            view.setVisible(C::Panel_main, true);
            break;
        case page::setup:
        case page::advancedSetup:
        case page::extendedSetup:
            view.setTimerEnabled(TimerId::Timer1, false);
            view.setTimerEnabled(TimerId::Timer2, true);
            view.setVisible(pagePanel(pageCode), true);
            // The panel is drawn before its parameters are read.
            view.processEvents();
            break;
        case page::details:
            identifyDrive();
            buildInfoText();
            view.setTimerEnabled(TimerId::Timer1, true);
            view.setVisible(C::Panel_details, true);
            break;
        case page::schedule:
            view.setTimerEnabled(TimerId::Timer1, false);
            view.setTimerEnabled(TimerId::Timer2, false);
            view.setVisible(C::Panel_schedule, true);
            break;
        case page::firmware:
            view.setTimerEnabled(TimerId::Timer1, false);
            view.setTimerEnabled(TimerId::Timer2, false);
            view.setVisible(C::Button_setup, false);
            view.setVisible(C::Button_schedule, false);
            view.setVisible(C::Panel_Fw, true);
            break;
        default: break;
    }

    pages.previousPage = pages.currentPage;
    for (Control b : kPageButtons) view.setEnabled(b, true);
    return pageCode;
}

void MainForm::Button_setupClick() {
    if (pages.currentPage != page::setup) pages.currentPage = showPage(page::setup);
}

void MainForm::Button_normalClick() { Button_setupClick(); }

void MainForm::Button_advancedClick() {
    if (pages.currentPage != page::advancedSetup) pages.currentPage = showPage(page::advancedSetup);
}

void MainForm::Button_extendedClick() {
    if (pages.currentPage != page::extendedSetup) pages.currentPage = showPage(page::extendedSetup);
}

void MainForm::Button_detailsClick() {
    if (pages.currentPage != page::details) pages.currentPage = showPage(page::details);
}

void MainForm::Button_scheduleClick() {
    if (pages.currentPage != page::schedule) pages.currentPage = showPage(page::schedule);
}

void MainForm::Button_FwClick() {
    if (pages.currentPage != page::firmware) pages.currentPage = showPage(page::firmware);
}

void MainForm::Button_homeClick() {
    if (pages.currentPage == page::connection) {
        // Opens the port with the chosen line, without identifying the drive.
        connect();
        validateNodeId();
        return;
    }
    if (pages.currentPage != page::main) pages.currentPage = showPage(page::main);
}

void MainForm::Button_backClick() {
    if (pages.currentPage == page::main) {
        pages.currentPage = showPage(page::connection);
        view.setTimerEnabled(TimerId::Timer1, false);
        view.setTimerEnabled(TimerId::Timer2, false);
        disconnect();
        return;
    }
    pages.currentPage = showPage(pages.previousPage);
}

}  // namespace selvane::ui
