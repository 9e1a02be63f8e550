#pragma once
// Work that one part of the window logic attaches to a step of another (the
// read-back of a page when it is shown, the end of a run when the window
// closes), run in the order it was added.
#include <functional>
#include <utility>
#include <vector>

namespace selvane::form {

class Hooks {
public:
    void add(std::function<void()> work) { work_.push_back(std::move(work)); }
    void run() const {
        for (const auto& w : work_) w();
    }
    bool empty() const { return work_.empty(); }

private:
    std::vector<std::function<void()>> work_;
};

}  // namespace selvane::form
