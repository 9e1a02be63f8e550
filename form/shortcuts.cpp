#include "form/shortcuts.h"

namespace selvane::form {

void Shortcuts::bind(Bindings& bindings) {
    bindings.on(ui::Control::Form1, UiEvent::EscapeKey, [this] { Form1EscapeKey(); });
}

void Shortcuts::Form1EscapeKey() {
    if (ctx_.closed() || !ctx_.view.visible(ui::Control::Panel_main)) return;
    if (!authority_.serialControl()) return;
    motion_.Button_stopMouseDown();
}

}  // namespace selvane::form
