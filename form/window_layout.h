#pragma once
// Window layout: the integer grid computed from the client size, and the
// placement of every page's controls on it.
#include <array>

#include "form/form_context.h"

namespace selvane::form {

// The integer grid of every page, recomputed on resize; divisions truncate.
struct LayoutMetrics {
    int windowWidth = 800;
    int windowHeight = 480;
    int layoutWidth = 0;
    int margin = 0;
    int col1 = 0;
    int col2 = 0;
    int comColumn = 0;
    int jogColumn = 0;
    int statusX = 0;
    int statusWidth = 0;
    int fieldWidth = 0;
    int valueWidth = 0;
    int pageTop = 60;
    int pageHeight = 0;
    std::array<int, 5> gridLabelY{};
    std::array<int, 5> gridFieldY{};
    std::array<int, 5> mainLabelY{};
    std::array<int, 5> mainFieldY{};
    int statusHeight = 0;
};

class WindowLayout {
public:
    explicit WindowLayout(FormContext& ctx) : ctx_(ctx) {}

    // The window's resize event: pauses the polling, recomputes the grid for
    // the client size and lays the window out; the polling restarts from the
    // first slot of its rotation.
    void FormResize();
    // Recomputes the metrics for the stored window size; true when a group of
    // them changed (the window was at least the design size in a direction).
    bool computeMetrics();
    // Places every control from the metrics and the schedule's step count.
    void layoutWindow();
    // The schedule's step slots and its add/remove and start/stop buttons.
    void PlaceScheduleButtons();
    void HideStepMarks();

    const LayoutMetrics& metrics() const { return metrics_; }

private:
    FormContext& ctx_;
    LayoutMetrics metrics_;
};

}  // namespace selvane::form
