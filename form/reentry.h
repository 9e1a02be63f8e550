#pragma once
// Guards a handler that lets the interface process its events inside itself
// against running inside itself (or inside another such handler): a second
// click delivered meanwhile finds the flag held and does nothing.
#include <utility>

namespace selvane::form {

class ReentryFlag;

// Holds the flag until it goes out of scope. Empty (false) when the flag was
// already held: the caller must then do nothing.
class [[nodiscard]] ReentryGuard {
public:
    ReentryGuard() = default;
    ReentryGuard(ReentryGuard&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
    ReentryGuard& operator=(ReentryGuard&& other) noexcept;
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    ~ReentryGuard();

    explicit operator bool() const { return flag_ != nullptr; }

private:
    friend class ReentryFlag;
    explicit ReentryGuard(ReentryFlag* flag) : flag_(flag) {}
    ReentryFlag* flag_ = nullptr;
};

// Interface thread only.
class ReentryFlag {
public:
    ReentryGuard enter() {
        if (held_) return {};
        held_ = true;
        return ReentryGuard(this);
    }
    bool held() const { return held_; }

private:
    friend class ReentryGuard;
    bool held_ = false;
};

inline ReentryGuard& ReentryGuard::operator=(ReentryGuard&& other) noexcept {
    if (this != &other) {
        if (flag_ != nullptr) flag_->held_ = false;
        flag_ = std::exchange(other.flag_, nullptr);
    }
    return *this;
}

inline ReentryGuard::~ReentryGuard() {
    if (flag_ != nullptr) flag_->held_ = false;
}

}  // namespace selvane::form
