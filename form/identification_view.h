#pragma once
// Identification as the window shows it: the gear-ratio field, the page
// adaptation once the link is free again, and the bookkeeping of repeated
// failures (reconnectDrive) with which the connect page and the polling find
// a drive again.
#include <cstdint>
#include <functional>
#include <string>

#include "common/result.h"
#include "drive/identification.h"
#include "form/device_profile.h"
#include "form/form_context.h"
#include "form/hooks.h"

namespace selvane::form {

class DriveIdentification : private drive::IdentifyObserver {
public:
    DriveIdentification(FormContext& ctx, DeviceProfile& profile) : ctx_(ctx), profile_(profile) {}

    // Identifies the drive (drive/identification.h for the results).
    Result identifyDrive();
    // Identifies; on success forgets earlier failures, rebuilds the
    // information text and runs the read-back of the page shown (0). On
    // failure marks the drive lost and counts (1): the first five failures
    // blank the identity, the fifth slows the polling to 750 ms. A link that
    // cannot be taken (the window is closing) changes nothing and gives 1.
    Result reconnectDrive();

    // Work run after every successful reconnect: the read-back of the page
    // shown.
    void onReconnected(std::function<void()> readBack) { reconnected_.add(std::move(readBack)); }

private:
    void showGearRatio(const std::string& text) override;
    void profileApplied() override;

    FormContext& ctx_;
    DeviceProfile& profile_;
    Hooks reconnected_;
};

}  // namespace selvane::form
