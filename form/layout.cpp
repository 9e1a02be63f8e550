#include "form/main_form.h"

// Filled in with the window layout work.
