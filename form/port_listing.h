#pragma once
// The machine's serial ports as the port choice lists them. Listing them asks
// the system (and the adapters' descriptions come from the device database),
// which costs milliseconds; the choice lists them again at every pointer move
// over it, so a listing is kept for a second and used again meanwhile.
#include <chrono>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "serial/port_list.h"

namespace selvane::form {

// Lists the machine's serial ports: by name only (names or paths that the
// port table opens) or with what each adapter says about itself.
class PortEnumerator {
public:
    PortEnumerator() = default;
    template <typename F>
    requires std::is_invocable_r_v<std::vector<serial::PortInfo>, F&> PortEnumerator(F scan)
        : scan_(std::move(scan)) {}  // NOLINT: a callable converts
    template <typename F>
    requires(!std::is_invocable_r_v<std::vector<serial::PortInfo>, F&> &&
             std::is_invocable_r_v<std::vector<std::string>, F&>)
        PortEnumerator(F names)  // NOLINT: a callable converts
        : scan_([names = std::move(names)]() mutable {
              std::vector<serial::PortInfo> ports;
              for (std::string& n : names()) ports.push_back({std::move(n), {}, {}, {}});
              return ports;
          }) {}

    explicit operator bool() const { return static_cast<bool>(scan_); }
    std::vector<serial::PortInfo> operator()() const {
        return scan_ ? scan_() : std::vector<serial::PortInfo>{};
    }

private:
    std::function<std::vector<serial::PortInfo>()> scan_;
};

// A listing used again until it is maxAge old.
class PortListCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds defaultMaxAge{1000};

    explicit PortListCache(PortEnumerator scan, std::chrono::milliseconds maxAge = defaultMaxAge,
                           Clock clock = std::chrono::steady_clock::now)
        : scan_(std::move(scan)), maxAge_(maxAge), clock_(std::move(clock)) {}

    // The ports, listed anew when the last listing is maxAge old (or there
    // is none).
    const std::vector<serial::PortInfo>& ports();
    // How many times the system was asked.
    int scans() const { return scans_; }

private:
    PortEnumerator scan_;
    std::chrono::milliseconds maxAge_;
    Clock clock_;
    std::vector<serial::PortInfo> ports_;
    std::chrono::steady_clock::time_point listedAt_{};
    int scans_ = 0;
};

// The detail shown beside a port in the choice: the adapter's description and
// serial number, and for a name that is not the device's own (a stable
// by-id link) the device it leads to first.
std::string portDetail(const serial::PortInfo& port);

}  // namespace selvane::form
