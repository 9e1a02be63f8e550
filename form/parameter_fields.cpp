#include "form/parameter_fields.h"

#include <string>

#include "form/field_value.h"

namespace selvane::form {
namespace {

using Kind = params::EntryShows::Kind;

// The jog step's label beside the incremental-jog selector.
constexpr const char* incrementPrefix = "increm. ";

}  // namespace

void ParameterFields::show(const params::EntryDisplay& display) {
    for (const params::EntryShows& s : display.shows) {
        const std::string text = params::shownText(s);
        view_.setText(params::parameterInfo(s.param).field, text);
        std::optional<int32_t>& fromDrive = fromDrive_[static_cast<std::size_t>(s.param)];
        switch (s.kind) {
            case Kind::fromDrive:
                fromDrive = s.value;
                if (s.param == params::Param::jogStepLenght)
                    view_.setText(ui::Control::Label_vediIncremento, incrementPrefix + text);
                break;
            case Kind::readFailed: fromDrive.reset(); break;
            // Not the drive's value yet: the read-back that follows says.
            case Kind::emptyDefault: break;
        }
    }
    if (display.targetMark)
        view_.setVisible(*params::parameterInfo(params::Param::target).mark, *display.targetMark);
}

void ParameterFields::show(const params::EntryOutcome& out) {
    show(out.display);
    if (out.notConverted)
        view_.showError(out.message + " (" +
                        fieldCaption(view_, params::parameterInfo(*out.notConverted).field) + ")");
}

params::Entry ParameterFields::entry(params::Param p) const {
    params::Entry e;
    e.text = view_.text(params::parameterInfo(p).field);
    const std::optional<int32_t>& fromDrive = fromDrive_[static_cast<std::size_t>(p)];
    e.asShown = fromDrive && e.text == params::decimalText(*fromDrive);
    return e;
}

}  // namespace selvane::form
