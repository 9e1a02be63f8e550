#include <utility>

#include "form/main_form.h"

namespace selvane::ui {
namespace {

constexpr const char* unsignedChars = "1234567890";
constexpr const char* signedChars = "-1234567890";

using C = Control;

// Input rules of the numeric fields: maximum length and accepted characters.
struct FieldRule {
    Control field;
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

constexpr Control kReadOnlyFields[] = {C::Edit_position, C::Edit_current, C::Edit_speed,
                                       C::Edit_TempMot,  C::Edit_TempElt, C::Edit_gearRatio};

constexpr Control kStatusLabels[] = {C::Label1, C::Label2, C::Label3,
                                     C::Label4, C::Label5, C::Label6};

}  // namespace

void MainForm::FormCreate(int systemLanguageId) {
    view.setTimerEnabled(TimerId::Timer1, false);
    view.setTimerInterval(TimerId::Timer1, 50);
    view.setTimerInterval(TimerId::Timer2, 700);
    view.setTimerInterval(TimerId::Timer3, 500);
    view.setTimerInterval(TimerId::Timer_Hint, 700);
    metrics.windowWidth = 800;
    metrics.windowHeight = 480;
    view.setClientSize(metrics.windowWidth, metrics.windowHeight);
    identity.modelIndex = -1;
    italianLanguage = systemLanguageId == languageItalianItaly ? 1 : 0;
    applyLanguage();
    scheduleStepCount = 1;
    pages.currentPage = showPage(page::connection);
    initEditFields();
    FormResize();
    fillComList();
    HideStepMarks();
    view.setVisible(Control::Button_extended, true);
}

void MainForm::initEditFields() {
    for (const FieldRule& r : kFieldRules) {
        view.setMaxLength(r.field, r.maxLength);
        view.setAcceptedChars(r.field, r.accepted);
    }
    for (Control c : kReadOnlyFields) view.setReadOnly(c, true);
    for (Control c : kStatusLabels) {
        Rect g = view.geometry(c);
        g.width = 170;
        view.setGeometry(c, g);
    }
    refreshSelectorCaptions();
}

void MainForm::FormDestroy() {
    view.setTimerEnabled(TimerId::Timer1, false);
    view.setTimerEnabled(TimerId::Timer2, false);
    disconnect();
}

}  // namespace selvane::ui
