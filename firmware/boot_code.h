#pragma once
// The boot-mode code: four ASCII capital letters that the drive's firmware
// checks before it restarts into its boot loader. The real code is the drive
// maker's and must be supplied as a setting (--boot-code CODE or the
// environment variable SELVANE_BOOT_CODE); without one the tool uses the
// placeholder below, which the simulated drive accepts as well.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace selvane::firmware {

class BootCode {
public:
    // The placeholder, "BOOT".
    BootCode() : letters_{'B', 'O', 'O', 'T'} {}

    // Exactly four of 'A'..'Z'; otherwise nullopt and *error says why.
    static std::optional<BootCode> parse(std::string_view text, std::string* error = nullptr);

    std::string text() const { return {letters_.begin(), letters_.end()}; }
    // The four bytes as they go into the two registers, first letter first
    // (the first register's high byte).
    const std::array<uint8_t, 4>& bytes() const { return letters_; }

    friend bool operator==(const BootCode&, const BootCode&) = default;

private:
    std::array<uint8_t, 4> letters_;
};

inline constexpr const char* bootCodeVariable = "SELVANE_BOOT_CODE";

// The code in force: the --boot-code value when given (optionValue not null),
// else the environment's (envValue, ignored when null or empty), else the
// placeholder. A value that is not a code gives nullopt, and *error names
// where it came from and what a code looks like.
std::optional<BootCode> resolveBootCode(const char* optionValue, const char* envValue,
                                        std::string* error);

}  // namespace selvane::firmware
