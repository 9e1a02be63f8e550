// Start-up and closing of the window.
#include "drive/status_display.h"
#include "form/main_form.h"

namespace selvane::form {
namespace {

constexpr const char* unsignedChars = "1234567890";
constexpr const char* signedChars = "-1234567890";

using C = ui::Control;

// Input rules of the numeric fields: maximum length and accepted characters.
struct FieldRule {
    C field;
    int maxLength;
    const char* accepted;
};

constexpr FieldRule kFieldRules[] = {
    // clang-format off
    {C::Edit_position, 10, signedChars},     {C::Edit_target, 10, signedChars},
    {C::Edit_preset, 10, signedChars},       {C::Edit_limit0, 10, signedChars},
    {C::Edit_limit1, 10, signedChars},       {C::Edit_deltaSpaceNeg, 10, unsignedChars},
    {C::Edit_deltaSpacePos, 10, unsignedChars}, {C::Edit_nodeID, 3, unsignedChars},
    {C::Edit_acceleration, 9, unsignedChars}, {C::Edit_deceleration, 9, unsignedChars},
    {C::Edit_current, 9, unsignedChars},     {C::Edit_speed, 9, unsignedChars},
    {C::Edit_TempMot, 9, unsignedChars},     {C::Edit_TempElt, 9, unsignedChars},
    {C::Edit_gearRatio, 9, unsignedChars},   {C::Edit_jogSpeed, 9, unsignedChars},
    {C::Edit_jogStepLenght, 9, unsignedChars}, {C::Edit_workSpeed, 9, unsignedChars},
    {C::Edit_kpPosLoop, 9, unsignedChars},   {C::Edit_kiPosLoop, 9, unsignedChars},
    {C::Edit_kpCurrLoop, 9, unsignedChars},  {C::Edit_kiCurrLoop, 9, unsignedChars},
    {C::Edit_maxCurr, 9, unsignedChars},     {C::Edit_maxFollErr, 9, unsignedChars},
    {C::Edit_posWin, 9, unsignedChars},      {C::Edit_posWinTime, 9, unsignedChars},
    {C::Edit_pulsePerRev, 9, unsignedChars}, {C::Edit_startTorq, 9, unsignedChars},
    {C::Edit_startTorqTime, 9, unsignedChars},
    {C::Edit_schedTarg1, 9, signedChars},    {C::Edit_schedTarg2, 9, signedChars},
    {C::Edit_schedTarg3, 9, signedChars},    {C::Edit_schedTarg4, 9, signedChars},
    {C::Edit_schedTarg5, 9, signedChars},    {C::Edit_schedTarg6, 9, signedChars},
    {C::Edit_schedTemp1, 9, unsignedChars},  {C::Edit_schedTemp2, 9, unsignedChars},
    {C::Edit_schedTemp3, 9, unsignedChars},  {C::Edit_schedTemp4, 9, unsignedChars},
    {C::Edit_schedTemp5, 9, unsignedChars},  {C::Edit_schedTemp6, 9, unsignedChars},
};
// clang-format on

constexpr C kReadOnlyFields[] = {C::Edit_position, C::Edit_current, C::Edit_speed,
                                 C::Edit_TempMot,  C::Edit_TempElt, C::Edit_gearRatio};

// The option selectors take one of their items, never a typed text.
constexpr C kOptionSelectors[] = {C::ComboEdit_countDir, C::ComboEdit_incremental,
                                  C::ComboEdit_watchdog, C::ComboEdit_disabilitaFreno,
                                  C::ComboEdit_Coppia,   C::ComboEdit_out1,
                                  C::ComboEdit_out2,     C::ComboEdit_out3};

constexpr C kStatusLabels[] = {C::Label1, C::Label2, C::Label3, C::Label4, C::Label5, C::Label6};

constexpr ui::TimerId kTimers[] = {ui::TimerId::Timer1, ui::TimerId::Timer2, ui::TimerId::Timer3,
                                   ui::TimerId::Timer_Hint};

}  // namespace

void MainForm::FormCreate(int systemLanguageId, PortListing listing) {
    ui::View& view = ctx_.view;
    view.setTimerEnabled(ui::TimerId::Timer1, false);
    view.setTimerInterval(ui::TimerId::Timer1, 50);
    view.setTimerInterval(ui::TimerId::Timer2, 700);
    view.setTimerInterval(ui::TimerId::Timer3, 500);
    view.setTimerInterval(ui::TimerId::Timer_Hint, 700);
    view.setClientSize(800, 480);
    ctx_.identity.modelIndex = -1;
    ctx_.italianLanguage = systemLanguageId == languageItalianItaly ? 1 : 0;
    languages_.applyLanguage();
    ctx_.scheduleStepCount = 1;
    navigation_.goToPage(page::connection);
    initEditFields();
    layout_.FormResize();
    if (listing == PortListing::now) {
        connection_.fillComList();
    } else {
        connection_.fillComListLater();
    }
    layout_.HideStepMarks();
    view.setVisible(C::Button_extended, true);
}

void MainForm::initEditFields() {
    ui::View& view = ctx_.view;
    for (const FieldRule& r : kFieldRules) {
        view.setMaxLength(r.field, r.maxLength);
        view.setAcceptedChars(r.field, r.accepted);
    }
    for (C c : kReadOnlyFields) view.setReadOnly(c, true);
    for (C c : kOptionSelectors) view.setReadOnly(c, true);
    // The marks beside the fields are red from the form: shown or hidden,
    // never repainted.
    view.setFill(C::Circle38, ui::colour::red);
    for (const drive::InvalidParamMark& m : drive::invalidParamMarks())
        view.setFill(m.mark, ui::colour::red);
    for (C c : kStatusLabels) {
        ui::Rect g = view.geometry(c);
        g.width = 170;
        view.setGeometry(c, g);
    }
    languages_.refreshSelectorCaptions();
}

void MainForm::FormDestroy() {
    if (ctx_.closed()) return;
    // No tick may start once the window is going: every timer stops.
    for (ui::TimerId t : kTimers) ctx_.view.setTimerEnabled(t, false);
    // A jog held while the window closes stops with it; a stop, emergency or
    // release the drive has not confirmed gets its last tries now (the window
    // that would say so is going).
    motion_.releaseJogs();
    motion_.deliverBeforeClosing();
    // What runs ends while the link still works: a running schedule is
    // stopped with its stop pulses and its thread joined.
    ctx_.closing.run();
    // From now on nobody takes the link; a waiter gives up.
    ctx_.link.flags().shutDown();
    connection_.disconnect();
    ctx_.view.close();
}

}  // namespace selvane::form
