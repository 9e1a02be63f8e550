#pragma once
// Hover hints of the round tool buttons, and the maker's logo in the header.
// A hint is a caption label centred under or over its button; it goes away
// when the pointer leaves or when Timer_Hint ticks, whichever comes first.
#include "form/bindings.h"
#include "form/form_context.h"

namespace selvane::form {

class Hints {
public:
    explicit Hints(FormContext& ctx) : ctx_(ctx) {}
    void bind(Bindings& bindings);

    void hideHints();
    void Button_resetMouseEnter();
    void Button_reset1MouseEnter();
    void Button_detailsMouseEnter();
    void Button_FwMouseEnter();
    void Button_setupMouseEnter();
    void Button_scheduleMouseEnter();
    void Button_resetMouseLeave();
    void Button_detailsMouseLeave();
    void Button_FwMouseLeave();
    void Button_setupMouseLeave();
    void Button_scheduleMouseLeave();
    void Timer_HintTimer();

    void ApriSitoSelvane();
    void EvidenziaLink();
    void NormalizzaLink();

private:
    void showHint(ui::Control button, ui::Control caption, int shift);

    FormContext& ctx_;
};

}  // namespace selvane::form
