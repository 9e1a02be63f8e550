#pragma once
// The eight pages of the window and the page state.
#include "ui/control.h"

namespace selvane::form {

// Page codes.
namespace page {
constexpr int connection = 1;
constexpr int main = 2;
constexpr int setup = 3;
constexpr int advancedSetup = 4;
constexpr int details = 5;
constexpr int schedule = 6;
constexpr int firmware = 7;
constexpr int extendedSetup = 8;
constexpr int first = connection;
constexpr int last = extendedSetup;
}  // namespace page

// The panel shown for each page code 1..8.
ui::Control pagePanel(int pageCode);

// Written by the page changes only; both 1 at start.
struct PageState {
    int currentPage = page::connection;
    int previousPage = page::connection;
};

}  // namespace selvane::form
