#include "firmware/boot_code.h"

namespace selvane::firmware {

std::optional<BootCode> BootCode::parse(std::string_view text, std::string* error) {
    bool ok = text.size() == 4;
    for (const char c : text) ok = ok && c >= 'A' && c <= 'Z';
    if (!ok) {
        if (error)
            *error =
                "'" + std::string(text) + "' is not a boot-mode code (four capital letters A-Z)";
        return std::nullopt;
    }
    BootCode code;
    for (std::size_t i = 0; i < 4; ++i) code.letters_[i] = static_cast<uint8_t>(text[i]);
    return code;
}

std::optional<BootCode> resolveBootCode(const char* optionValue, const char* envValue,
                                        std::string* error) {
    std::string why;
    std::optional<BootCode> code;
    if (optionValue != nullptr) {
        code = BootCode::parse(optionValue, &why);
        if (!code && error) *error = "--boot-code: " + why;
        return code;
    }
    if (envValue != nullptr && *envValue != '\0') {
        code = BootCode::parse(envValue, &why);
        if (!code && error) *error = std::string(bootCodeVariable) + ": " + why;
        return code;
    }
    return BootCode{};
}

}  // namespace selvane::firmware
