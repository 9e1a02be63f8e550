#pragma once
// The connect button: tries every baud rate and parity until the drive
// answers its identification, then shows the main page. The line that
// answered is saved (when the program keeps a memory of it) for the next
// start.
#include <string>

#include "form/bindings.h"
#include "form/connection.h"
#include "form/form_context.h"
#include "form/identification_view.h"
#include "form/navigation.h"

namespace selvane::form {

class ConnectionSearch {
public:
    ConnectionSearch(FormContext& ctx, Connection& connection, DriveIdentification& identification,
                     Navigation& navigation)
        : ctx_(ctx),
          connection_(connection),
          identification_(identification),
          navigation_(navigation) {}
    void bind(Bindings& bindings);

    // The automatic search. It lets the interface process its events before
    // each attempt; a press meanwhile (or any other operation) does nothing,
    // and closing the window ends it before its next step.
    void Button_enterCOMClick();

private:
    void search();
    void showDetail(const std::string& text);
    void remember();

    FormContext& ctx_;
    Connection& connection_;
    DriveIdentification& identification_;
    Navigation& navigation_;
};

}  // namespace selvane::form
