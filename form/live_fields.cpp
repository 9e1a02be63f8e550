/*
 * Puts the unknown-value text in four main-page fields; the position field is not touched.
 */
#include "form/live_fields.h"

namespace selvane::form {

void showLiveValuesUnknown(ui::View& view) {
    using C = ui::Control;
    for (C field : {C::Edit_speed, C::Edit_current, C::Edit_TempMot, C::Edit_TempElt})
        view.setText(field, unknownValueText);
}

}  // namespace selvane::form
