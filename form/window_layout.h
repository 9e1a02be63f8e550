#pragma once
// Window layout: the integer grid computed from the client size, and the
// placement of every page's controls on it.
#include <array>

#include "form/form_context.h"

namespace selvane::form {

// The smallest client size the pages are laid out for. Below the design size
// (800 x 480) the window comes only on a screen too small for it (a panel PC
// of 800 x 480 with a title bar): down to these sizes the pages keep the
// grid of the design size, span the window, and their contents move up
// towards the header in proportion (vertical positions and the heights of
// boxes and blocks scaled by the page's height over 420), so that every
// control, STOP and the status line included, stays in the window. Below
// them a direction keeps the grid of the last size that was large enough.
constexpr int compactWidth = 790;
constexpr int compactHeight = 430;

// The client size for a screen: the design size when the screen's available
// area holds it with the window's frame, else what the area leaves inside
// the frame, but not below the compact size.
struct ClientSize {
    int width = 800;
    int height = 480;
    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
ClientSize clientSizeFor(int availableWidth, int availableHeight, const FrameMargins& frame);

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
    // Below the design height, down to compactHeight: the grid above is the
    // design size's, and the pages' contents are drawn at this scale of
    // their vertical positions (1 otherwise).
    double verticalScale = 1.0;
    // The size of the page panels (the window's own below the design size).
    int panelWidth = 0;
    int panelHeight = 0;
};

class WindowLayout {
public:
    explicit WindowLayout(FormContext& ctx);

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
    // The vertical place of every control as the rules give it at the
    // design scale (y and height); the view holds them scaled.
    std::array<ui::Rect, ui::controlCount> unscaled_{};
};

}  // namespace selvane::form
