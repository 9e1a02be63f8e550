#pragma once
// The parameters' fields in the window: what the parameter procedures
// (params/entry.h) leave in the entries goes into the fields, the jog step's
// "increm. " label and the target mark; a text that did not convert is said
// in the standard error message, naming the field. And back the other way,
// the fields as the user left them, each compared with what a read-back last
// put into it, so that leaving a field the user did not change writes
// nothing.
#include <array>
#include <cstdint>
#include <optional>

#include "params/entry.h"
#include "params/parameter_table.h"
#include "ui/view.h"

namespace selvane::form {

class ParameterFields {
public:
    explicit ParameterFields(ui::View& view) : view_(view) {}

    // Puts what a read-back or an entry left into the fields, in its order,
    // and shows or hides the target mark when a read of the target judged it.
    void show(const params::EntryDisplay& display);
    // show(out.display), then for a text that did not convert "'<text>' is
    // not a valid integer value (<caption of the field>)".
    void show(const params::EntryOutcome& out);

    // The field of p as it stands.
    params::Entry entry(params::Param p) const;
    // Every field as it stands, for a confirmation (this object outlives it).
    params::Entries entries() const {
        return [this](params::Param p) { return entry(p); };
    }

private:
    ui::View& view_;
    // The value the read-back last put into each field; nothing after a
    // failed read.
    std::array<std::optional<int32_t>, params::paramCount> fromDrive_{};
};

}  // namespace selvane::form
