#pragma once
// The stop request of a run: the pressed state of the Stop button. While a
// run is in progress the button is a toggle, so a second press before the
// runner has noticed the first withdraws the request; outside a run a press
// requests nothing. Only the interface thread changes it; the runner reads it.
#include <atomic>

namespace selvane::schedule {

class StopRequest {
public:
    // A run starts: the button becomes a toggle, released.
    void arm() {
        pressed_.store(false);
        armed_.store(true);
    }
    // A press of the Stop button: flips the request during a run.
    void togglePress() {
        if (armed_.load()) pressed_.store(!pressed_.load());
    }
    // The emergency stop, or the window closing: the button is pressed.
    void press() { pressed_.store(true); }
    // The run has ended: released, an ordinary push button again.
    void disarm() {
        armed_.store(false);
        pressed_.store(false);
    }

    bool armed() const { return armed_.load(); }
    bool requested() const { return pressed_.load(); }

private:
    std::atomic<bool> armed_{false};
    std::atomic<bool> pressed_{false};
};

}  // namespace selvane::schedule
