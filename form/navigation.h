#pragma once
// Page navigation: one page shown at a time, the navigation buttons, the two
// polling timers by page, and the work each page does when it is shown.
#include <array>
#include <functional>

#include "form/bindings.h"
#include "form/connection.h"
#include "form/form_context.h"
#include "form/hooks.h"

namespace selvane::form {

class Navigation {
public:
    Navigation(FormContext& ctx, Connection& connection) : ctx_(ctx), connection_(connection) {}
    void bind(Bindings& bindings);

    // Shows the page and makes it the current one. Every page change of the
    // program goes through here.
    void goToPage(int pageCode);
    int currentPage() const { return ctx_.pages.currentPage; }
    int previousPage() const { return ctx_.pages.previousPage; }

    // What a part loads from the drive when its page is shown: run where the
    // page's own part reads (page 1 after the port is released; page 2 before
    // its panel is shown; pages 3, 4, 8 after the panel is drawn; page 5
    // before its panel; page 7 after it).
    void onPageLoad(int pageCode, std::function<void()> load);
    // Work run at the end of every page change, whatever the page.
    void onPageShown(std::function<void()> work) { pageShown_.add(std::move(work)); }

    // The navigation buttons. A page change lets the interface process its
    // events (the panel is drawn before its reads, identification adapts the
    // pages): navigation that arrives meanwhile, or during any other
    // operation, is ignored.
    void Button_setupClick();
    void Button_normalClick();
    void Button_advancedClick();
    void Button_extendedClick();
    void Button_detailsClick();
    void Button_scheduleClick();
    void Button_FwClick();
    void Button_homeClick();
    void Button_backClick();

private:
    int showPage(int pageCode);
    // A click towards a page: nothing when it is shown already.
    void navigateTo(int pageCode);
    void load(int pageCode) { loads_.at(static_cast<std::size_t>(pageCode)).run(); }

    FormContext& ctx_;
    Connection& connection_;
    std::array<Hooks, page::last + 1> loads_;
    Hooks pageShown_;
};

}  // namespace selvane::form
