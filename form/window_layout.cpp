// Window layout: the integer grid computed from the client size, and the
// placement of every page's controls on it. Nothing here is anchored: each
// resize recomputes the grid and moves the controls by hand. Every division
// is an integer division, truncating toward zero, so a given size always
// lands on the same pixels.
#include "form/window_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "form/overlay_layout.h"
#include "form/schedule_controls.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using ui::Rect;
using ui::View;

// Below this size the grid of that direction is not recomputed.
constexpr int designWidth = 800;
constexpr int designHeight = 480;
constexpr int pageTop = 60;

// Children of a framed box keep this far from its rounded border.
constexpr int boxInset = 8;
// The status line over the foot of every page: its height, and how far its
// top stands above the bottom of the page.
constexpr int statusLineHeight = 20;
constexpr int statusLineRise = 22;
// The status labels of the main page's box are this wide where the box has
// the room (the start-up sets it).
constexpr int statusLabelWidth = 170;

// Parameter pages: fixed rows, a field 24 below its label.
constexpr int paramLabelY(int row) { return 55 + 66 * row; }
constexpr int paramFieldOffset = 24;

// Controls taller than this (boxes, text blocks, the big buttons) shrink
// with a compact page; the others keep their height.
constexpr int fixedHeight = 40;

// Small setters over the view. A rule that gives only a position keeps the
// control's current size; one that gives a width keeps its height.
//
// The rules work at the design scale. Inside the pages (every control but
// the window's own children) a compact window draws them at the vertical
// scale: the view gets the scaled y (and height of a tall control), and
// `unscaled` keeps what the rule gave, which the next rule reads back.
class Placer {
public:
    using Unscaled = std::array<Rect, ui::controlCount>;
    Placer(View& view, Unscaled& unscaled, double scale)
        : view_(view), unscaled_(unscaled), scale_(scale) {}

    Rect at(C c) const {
        Rect r = view_.geometry(c);
        if (inPage(c)) {
            r.y = unscaled_[index(c)].y;
            r.height = unscaled_[index(c)].height;
        }
        return r;
    }

    void move(C c, int x, int y) {
        Rect r = at(c);
        r.x = x;
        r.y = y;
        put(c, r);
    }
    void moveX(C c, int x) { move(c, x, at(c).y); }
    void moveY(C c, int y) { move(c, at(c).x, y); }
    void place(C c, int x, int y, int width) { put(c, {x, y, width, at(c).height}); }
    void set(C c, int x, int y, int width, int height) { put(c, {x, y, width, height}); }
    // Draws a control again at the scale, where the rules left it.
    void redraw(C c) { put(c, at(c)); }

    static bool inPage(C c) { return ui::controlInfo(c).parent != C::Form1; }

private:
    static std::size_t index(C c) { return static_cast<std::size_t>(c); }
    int scaled(int v) const { return static_cast<int>(std::lround(v * scale_)); }
    void put(C c, Rect r) {
        if (inPage(c)) {
            unscaled_[index(c)] = r;
            r.y = scaled(r.y);
            if (r.height > fixedHeight) r.height = scaled(r.height);
        }
        view_.setGeometry(c, r);
    }

    View& view_;
    Unscaled& unscaled_;
    double scale_;
};

// One cell of the parameter grid: the label, the field under it and, where
// the parameter has one, its red mark beside the field.
struct ParamCell {
    C label;
    C field;
    std::optional<C> mark;
};

struct ParamColumn {
    int which;  // 0: margin, 1: col1, 2: col2
    std::array<std::optional<ParamCell>, 5> rows;
};

// The three parameter pages share one grid; each page fills its own cells.
// Cells left empty are std::nullopt.
const std::array<ParamColumn, 7>& parameterGrid() {
    static const std::array<ParamColumn, 7> grid{{
        // Normal parameters
        {0,
         {ParamCell{C::Label_pulsePerRev, C::Edit_pulsePerRev, C::Circle_DmDistGiro},
          ParamCell{C::Label_preset, C::Edit_preset, C::Circle_DmPresetVal},
          ParamCell{C::Label_acceleration, C::Edit_acceleration, C::Circle_DmAccel},
          ParamCell{C::Label_deceleration, C::Edit_deceleration, C::Circle_DmDecel},
          ParamCell{C::Label_countDir, C::ComboEdit_countDir, C::Circle_DmComplem}}},
        {1,
         {ParamCell{C::Label_limit1, C::Edit_limit1, std::nullopt},
          ParamCell{C::Label_limit0, C::Edit_limit0, std::nullopt},
          ParamCell{C::Label_deltaSpacePos, C::Edit_deltaSpacePos, C::Circle_DmDeltaP},
          ParamCell{C::Label_deltaSpaceNeg, C::Edit_deltaSpaceNeg, C::Circle_DmDeltaN},
          std::nullopt}},
        {2,
         {ParamCell{C::Label_workSpeed, C::Edit_workSpeed, C::Circle_DmVelFeed},
          ParamCell{C::Label_jogSpeed, C::Edit_jogSpeed, C::Circle_DmVelJog},
          ParamCell{C::Label_Incremental, C::ComboEdit_incremental, std::nullopt},
          ParamCell{C::Label_JogStepLenght, C::Edit_jogStepLenght, C::Circle_DmJogVal},
          std::nullopt}},
        // Advanced parameters
        {0,
         {ParamCell{C::Label_maxFoll, C::Edit_maxFollErr, C::Circle_DmMaxFollErr},
          ParamCell{C::Label_posWin, C::Edit_posWin, std::nullopt},
          ParamCell{C::Label_posWinTime, C::Edit_posWinTime, C::Circle_DmTollTime},
          ParamCell{C::Label_kpPosLoop, C::Edit_kpPosLoop, C::Circle_DmKp},
          ParamCell{C::Label_kiPosLoop, C::Edit_kiPosLoop, C::Circle_DmKi}}},
        {1,
         {ParamCell{C::Label_maxCurr, C::Edit_maxCurr, C::Circle_DmCorrMax},
          ParamCell{C::Label_startTorq, C::Edit_startTorq, C::Circle_DmCorrSpunto},
          ParamCell{C::Label_startTorqTime, C::Edit_startTorqTime, C::Circle_DmTimeCorrSpunto},
          ParamCell{C::Label_kpCurr, C::Edit_kpCurrLoop, std::nullopt},
          ParamCell{C::Label_kiCurr, C::Edit_kiCurrLoop, std::nullopt}}},
        {2,
         {ParamCell{C::Label_watchdog, C::ComboEdit_watchdog, std::nullopt},
          ParamCell{C::Label_disabilitaFreno, C::ComboEdit_disabilitaFreno, std::nullopt},
          ParamCell{C::Label_Coppia, C::ComboEdit_Coppia, std::nullopt},
          ParamCell{C::Label_gearRatio, C::Edit_gearRatio, C::Circle_DmRatio}, std::nullopt}},
        // Extended parameters: the outputs
        {0,
         {ParamCell{C::Label_out1, C::ComboEdit_out1, std::nullopt},
          ParamCell{C::Label_out2, C::ComboEdit_out2, std::nullopt},
          ParamCell{C::Label_out3, C::ComboEdit_out3, std::nullopt}, std::nullopt, std::nullopt}},
    }};
    return grid;
}

int gridColumn(const LayoutMetrics& m, int which) {
    switch (which) {
        case 0: return m.margin;
        case 1: return m.col1;
        default: return m.col2;
    }
}

void layoutHeader(Placer& p, const LayoutMetrics& m) {
    const int right = m.layoutWidth - m.margin;
    Rect logo = p.at(C::Image_logo);
    p.set(C::Image_logo, m.margin, 7, logo.width, 45);
    p.move(C::Image_flagEN, m.margin + 100, 33);
    p.move(C::Image_flagIT, m.margin + 140, 33);
    p.move(C::Button_home, right - 30, 7);
    p.move(C::Button_back, right - 100, 7);
    p.move(C::Button_schedule, right - 170, 7);
    p.move(C::Button_setup, right - 240, 7);
    p.move(C::Button_Fw, right - 310, 7);

    // The hints' x is set when they are shown (centred on their button).
    const int hintY = p.at(C::Button_Fw).y - p.at(C::Label_Fw).height + 9;
    for (C hint : {C::Label_Fw, C::Label_setup, C::Label_sched}) p.moveY(hint, hintY);

    const int infoX = m.col1 - 5;
    const int infoY = 52 - p.at(C::Text_infoShort).height;
    p.move(C::Text_infoShort, infoX, infoY);
    p.move(C::Label_mainAlarm, infoX, infoY - p.at(C::Label_mainAlarm).height - 2);
}

void layoutConnectionPage(Placer& p, const LayoutMetrics& m) {
    const int fw = m.fieldWidth;
    const int x0 = m.comColumn;
    const int x1 = x0 + fw + 40;
    const int x2 = x0 + 2 * (fw + 40);
    const auto& label = m.gridLabelY;
    const auto& field = m.gridFieldY;

    p.place(C::Label_SelectCOM, x0, label[1], fw);
    p.place(C::ComboEdit_COMPorts, x0, field[1], fw);
    p.place(C::Label_baudRate, x1, label[1], fw);
    p.place(C::ComboEdit_baudRate, x1, field[1], fw);
    p.place(C::Label_parityBit, x1, label[2], fw);
    p.place(C::ComboEdit_parityBit, x1, field[2], fw);
    p.place(C::Label_nodeID, x1, label[3], fw);
    p.place(C::Edit_nodeID, x1, field[3], fw);

    p.move(C::Button_findDrives, x2, field[1] - 7);
    p.move(C::Button_enterCOM, x2, field[2] - 7);
    p.move(C::Label_connectionError, x2, field[3]);
    p.move(C::Label_idError, x2, field[3] + 20);
    p.move(C::Label_noSelectError, x2, field[3] + 40);
    p.move(C::Label_comError, x2, field[3] + 60);

    // What the connect button is doing, or what went wrong and what to check:
    // under the first two columns, down to the status line.
    const int detailY = field[3] + 40;
    p.set(C::Label_connectDetail, x0, detailY, 2 * fw + 40,
          m.pageHeight - statusLineRise - 4 - detailY);
}

void layoutStatusLine(Placer& p, const LayoutMetrics& m) {
    // Right of the main page's value column and under its status box, where
    // every page leaves its foot free.
    p.set(C::Label_linkStatus, m.statusX, m.pageTop + m.panelHeight - statusLineRise, m.statusWidth,
          statusLineHeight);
}

void layoutMainPage(Placer& p, const View& view, const LayoutMetrics& m) {
    const int vw = m.valueWidth;
    const int x = m.margin;
    const auto& labelY = m.mainLabelY;
    const auto& fieldY = m.mainFieldY;

    constexpr std::array<C, 5> labels{C::Label_position, C::Label_targPosition, C::Label_Speed,
                                      C::Label_current, C::Label_intTemp};
    constexpr std::array<C, 4> fields{C::Edit_position, C::Edit_target, C::Edit_speed,
                                      C::Edit_current};
    for (std::size_t r = 0; r < labels.size(); ++r) p.place(labels[r], x, labelY[r], vw);
    for (std::size_t r = 0; r < fields.size(); ++r) p.place(fields[r], x, fieldY[r], vw);

    // Row 4 holds two temperatures side by side; a drive that reports only one
    // hides the electronics field and its neighbour takes the whole width.
    const int half = vw / 2;
    const int eltWidth = half - 1;
    const bool twoTemperatures = view.visible(C::Edit_TempElt);
    p.place(C::Edit_TempMot, x, fieldY[4], twoTemperatures ? half - 1 : vw);
    p.place(C::Edit_TempElt, x + half + 1, fieldY[4], eltWidth);
    p.move(C::Label_TempMot, x + half / 3 + 5, fieldY[4] + 33);
    p.move(C::Label_TempElt, x + half - 1 + eltWidth / 3, fieldY[4] + 33);
    p.move(C::Circle38, x + vw + 8, fieldY[1] + 16);

    // Motion buttons.
    const int leftButtons = m.col1 + m.margin;
    p.move(C::Button_jogDec, leftButtons, fieldY[0]);
    p.move(C::Button_jogInc, m.jogColumn, fieldY[0]);
    p.move(C::Button_start, leftButtons, fieldY[1]);
    p.move(C::Button_stop, m.jogColumn, fieldY[1]);
    p.move(C::Button_emergency, m.col2, fieldY[1]);
    const Rect emergency = p.at(C::Button_emergency);
    p.place(C::LabelEmer, m.col2, emergency.y + emergency.height - 3, emergency.width);
    // What the motion commands have to say: over the status box, as wide.
    p.place(C::Label_motionAlert, leftButtons, fieldY[2] - p.at(C::Label_motionAlert).height - 2,
            m.statusX + m.statusWidth - leftButtons);

    // Status box; its children are placed relative to it, S being its width.
    const int s = m.statusWidth;
    p.set(C::Panel_status, m.statusX, fieldY[2], s, m.statusHeight);
    const int leftLabels = s / 8;
    const int rightLabels = s / 2 + s / 8;
    const int leftMarks = s / 18;
    const int rightMarks = s / 2 + s / 18;
    for (C c : {C::Label1, C::Label2, C::Label3, C::Label4}) p.moveX(c, leftLabels);
    // The right column's labels stop short of the box's border.
    for (C c : {C::Label5, C::Label6})
        p.place(c, rightLabels, p.at(c).y, std::min(statusLabelWidth, s - rightLabels - boxInset));
    for (C c : {C::Circle1, C::Circle2, C::Circle3, C::Circle4}) p.moveX(c, leftMarks);
    for (C c : {C::Circle5, C::Circle6}) p.moveX(c, rightMarks);

    p.place(C::Button_details, s - 200, 8, 85);
    p.place(C::Button_reset, s - 100, 8, 85);
    for (auto [button, caption] : {std::pair{C::Button_details, C::Label_info},
                                   std::pair{C::Button_reset, C::Label_reset}}) {
        const Rect b = p.at(button);
        p.move(caption, b.x, b.y + b.height + 2);
    }

    // Right-aligned inside the box's rounded border, its two words on two
    // lines beside it; a compact box has no room for two lines there, and
    // puts them side by side on the switch's line, in reading order.
    const int switchX = s - boxInset - p.at(C::Switch_ModBus).width;
    p.moveX(C::Switch_ModBus, switchX);
    const int secondX = switchX - 2 - p.at(C::Label33).width;
    if (m.verticalScale < 1.0) {
        const int y = p.at(C::Switch_ModBus).y + 2;
        p.move(C::Label33, secondX, y);
        p.move(C::Label32, secondX - 2 - p.at(C::Label32).width, y);
    } else {
        for (C c : {C::Label32, C::Label33})
            p.move(c, switchX - 2 - p.at(c).width, ui::controlInfo(c).design.y);
    }
}

void layoutParameterPages(Placer& p, const LayoutMetrics& m) {
    const int fw = m.fieldWidth;
    for (const ParamColumn& column : parameterGrid()) {
        const int x = gridColumn(m, column.which);
        for (std::size_t k = 0; k < column.rows.size(); ++k) {
            if (!column.rows[k]) continue;
            const ParamCell& cell = *column.rows[k];
            const int labelY = paramLabelY(static_cast<int>(k));
            const int fieldY = labelY + paramFieldOffset;
            p.place(cell.label, x, labelY, fw);
            p.place(cell.field, x, fieldY, fw);
            if (cell.mark) p.move(*cell.mark, x + fw + 4, fieldY + 8);
        }
    }
    const Rect startTorqTime = p.at(C::Label_startTorqTime);
    p.place(C::Label_startTorqTime, startTorqTime.x, startTorqTime.y, fw + 5);

    // The preset field shares its cell with the button that applies it.
    const Rect preset = p.at(C::Edit_preset);
    const int presetWidth = (2 * fw) / 3 - 1;
    p.set(C::Edit_preset, preset.x, preset.y, presetWidth, preset.height);
    p.set(C::Button_Preset, m.margin + presetWidth + 2, preset.y, fw - presetWidth - 2,
          preset.height);

    for (C c : {C::Button_default, C::Button_defaultAdv}) p.place(c, m.col2 + fw / 2, 343, fw / 2);
    // Save setup… and Restore setup… side by side above DEFAULT, their row
    // reaching left into the gap after the middle column's marks (which end
    // 20 after its fields) so that both texts fit.
    const int filesLeft = m.col1 + fw + 24;
    const int filesWidth = (m.col2 + fw - filesLeft - 4) / 2;
    for (C c : {C::Button_saveSetup, C::Button_saveSetupAdv})
        p.place(c, filesLeft, 311, filesWidth);
    for (C c : {C::Button_restoreSetup, C::Button_restoreSetupAdv})
        p.place(c, m.col2 + fw - filesWidth, 311, filesWidth);

    // Page switch buttons along the top edge.
    const int switchWidth = fw + 10;
    for (C c : {C::Button_normal, C::Button_advanced_2}) p.set(c, m.margin, 4, switchWidth, 23);
    for (C c : {C::Button_advanced, C::Button_normal_2, C::Button_extended})
        p.set(c, m.col2 - 10, 4, switchWidth, 23);
}

void layoutDetailsPage(Placer& p, const LayoutMetrics& m) {
    struct Row {
        C text;
        C mark;
    };
    // The first column lists Label7..Label16 and then Label39..Label43.
    // clang-format off
    static constexpr std::array<Row, 15> alarms{{
        {C::Label7, C::Circle7},   {C::Label8, C::Circle8},   {C::Label9, C::Circle9},
        {C::Label10, C::Circle10}, {C::Label11, C::Circle11}, {C::Label12, C::Circle12},
        {C::Label13, C::Circle13}, {C::Label14, C::Circle14}, {C::Label15, C::Circle15},
        {C::Label16, C::Circle16}, {C::Label39, C::Circle39}, {C::Label40, C::Circle40},
        {C::Label41, C::Circle41}, {C::Label42, C::Circle42}, {C::Label43, C::Circle43},
    }};
    // clang-format on
    // clang-format off
    static constexpr std::array<Row, 12> status{{
        {C::Label17, C::Circle17}, {C::Label18, C::Circle18}, {C::Label19, C::Circle19},
        {C::Label20, C::Circle20}, {C::Label21, C::Circle21}, {C::Label22, C::Circle22},
        {C::Label23, C::Circle23}, {C::Label24, C::Circle24}, {C::Label25, C::Circle25},
        {C::Label26, C::Circle26}, {C::Label27, C::Circle27}, {C::Label28, C::Circle28},
    }};
    // clang-format on
    // clang-format off
    static constexpr std::array<Row, 3> inputs{{
        {C::Label29, C::Circle29}, {C::Label30, C::Circle30}, {C::Label31, C::Circle31},
    }};
    // clang-format on

    auto column = [&p](auto rows, int markX, int textX) {
        int y = 36;
        for (const Row& row : rows) {
            p.move(row.text, textX, y);
            p.move(row.mark, markX, y + 2);  // a 16 px mark centred on a 20 px line
            y += 24;
        }
    };
    column(alarms, m.margin, 2 * m.margin);
    column(status, m.col1, m.col1 + m.margin);
    column(inputs, m.col2, m.col2 + m.margin);

    p.move(C::Label_alarms, 2 * m.margin, 6);
    p.move(C::Label_statDetails, m.col1 + m.margin, 6);
    p.moveX(C::Text_info, m.col2);
    // The alarm history in its place, the button that shows it over the
    // column, SAVE CSV beside the alarm reset.
    p.moveX(C::Text_alarmHistory, m.col2);
    p.moveX(C::Button_alarmHistory, m.col2);
    p.moveX(C::Button_reset1, m.col2);
    p.moveX(C::Button_saveAlarms, m.col2 + 95);
}

// The schedule page's result (two lines) stands this far under its last row.
constexpr int resultOffset = 34;
constexpr int resultHeight = 30;

void layoutSchedulePage(Placer& p, const LayoutMetrics& m) {
    int row4 = m.gridFieldY[4];
    if (m.verticalScale < 1.0) {
        // The result keeps its two lines, at full height, above the status
        // line: the last row moves up as far as that needs.
        const int resultMaxY =
            static_cast<int>((m.panelHeight - statusLineRise - resultHeight) / m.verticalScale);
        row4 = std::min(row4, resultMaxY - resultOffset);
    }
    const int right = m.layoutWidth - m.margin;
    p.move(C::Switch_schedLoop, m.margin, row4);
    p.move(C::Label_schedLoop, m.margin + 80, row4);
    p.move(C::Button_clearSched, right - 320, row4);
    p.move(C::Button_openSched, right - 200, row4);
    p.move(C::Button_saveSched, right - 80, row4);
    // Sized from the window itself, not from the grid's last large-enough width.
    p.set(C::ProgressBar1, m.margin, 0, m.windowWidth - 2 * m.margin, 10);
    // Under the loop switch's row, above the status line.
    p.set(C::Label_schedResult, m.margin, row4 + resultOffset, m.layoutWidth - 2 * m.margin,
          resultHeight);
    p.set(C::Label_schedInfo, m.margin, row4 + resultOffset, m.layoutWidth - 2 * m.margin,
          statusLineHeight);
}

// The firmware page's result stands this far under the top of its bar.
constexpr int resultUnderBar = 28;

void layoutFirmwarePage(Placer& p, const LayoutMetrics& m) {
    // The page keeps its own fixed arrangement (the buttons in one column,
    // the file name 64 and the bar 56 right of it), one page margin in from
    // the window's edge like every other page.
    const int x = m.margin;
    // Tenths of the window's height; a compact page scales the design's.
    const int u = (m.verticalScale < 1.0 ? designHeight : m.windowHeight) / 10;
    p.moveX(C::Label34, x);
    p.move(C::Button_SelectFwFile, x, 2 * u);
    p.move(C::Label_FwFile, x + 64, 2 * u);
    p.move(C::Button_bootMode, x, 4 * u);
    p.move(C::ProgressBar_Fw, x + 56, 6 * u);
    // The result and percentage under the bar, where they read on the page
    // and not dark on the bar's colour.
    p.move(C::Label_ResultFirmware, x + 72, 6 * u + resultUnderBar);
    p.move(C::Label_bootNote, x + 64, 4 * u);
    p.move(C::Button_ProgramFirmware, x, 6 * u - 8);
}

}  // namespace

void WindowLayout::FormResize() {
    // No polling tick may write into fields while they move.
    ui::View& view = ctx_.view;
    const bool polling = view.timerEnabled(ui::TimerId::Timer1);
    if (polling) view.setTimerEnabled(ui::TimerId::Timer1, false);

    metrics_.windowWidth = view.clientWidth();
    metrics_.windowHeight = view.clientHeight();
    if (computeMetrics()) layoutWindow();

    if (polling) {
        ctx_.poll.pollSlot = 0;
        view.setTimerEnabled(ui::TimerId::Timer1, true);
    }
}

ClientSize clientSizeFor(int availableWidth, int availableHeight, const FrameMargins& frame) {
    const int width = availableWidth - frame.left - frame.right;
    const int height = availableHeight - frame.top - frame.bottom;
    return {std::clamp(width, compactWidth, designWidth),
            std::clamp(height, compactHeight, designHeight)};
}

WindowLayout::WindowLayout(FormContext& ctx) : ctx_(ctx) {
    for (int i = 0; i < ui::controlCount; ++i)
        unscaled_[static_cast<std::size_t>(i)] = ui::controlInfo(static_cast<C>(i)).design;
}

bool WindowLayout::computeMetrics() {
    LayoutMetrics& m = metrics_;
    bool changed = false;

    // A direction below the design size keeps the grid of the last size that
    // was large enough in it; down to the compact size, that of the design
    // size.
    const bool compactW = m.windowWidth < designWidth && m.windowWidth >= compactWidth;
    const bool compactH = m.windowHeight < designHeight && m.windowHeight >= compactHeight;
    if (m.windowWidth >= designWidth || compactW) {
        const int w = compactW ? designWidth : m.windowWidth;
        m.layoutWidth = w;
        m.margin = w / 24;
        m.col1 = w / 24 + w / 3;
        m.col2 = w / 24 + (2 * w) / 3;
        m.comColumn = (w / 16) * 2;
        m.jogColumn = w / 16 + w / 2;
        m.statusX = m.col1 + m.margin;
        m.statusWidth = w - m.margin - m.statusX;
        m.fieldWidth = w / 4;
        m.valueWidth = (m.fieldWidth / 4) * 5;
        changed = true;
    }

    if (m.windowHeight >= designHeight || compactH) {
        const int p = (compactH ? designHeight : m.windowHeight) - pageTop;
        m.pageTop = pageTop;
        m.pageHeight = p;
        for (int r = 0; r < 5; ++r) {
            const auto i = static_cast<std::size_t>(r);
            m.gridLabelY[i] = p / 18 + 1 + (r * p) / 6;
            m.gridFieldY[i] = p / 8 + (r * p) / 6;
        }
        m.mainLabelY[0] = p / 18 + 3;
        m.mainLabelY[1] = p / 24 + m.gridLabelY[1];
        for (std::size_t r = 2; r < 5; ++r) m.mainLabelY[r] = p / 12 + m.gridLabelY[r];
        for (std::size_t r = 0; r < 5; ++r) m.mainFieldY[r] = m.mainLabelY[r] + 24;
        m.statusHeight = m.mainFieldY[4] - m.mainFieldY[2] + 32;
        m.verticalScale = compactH ? static_cast<double>(m.windowHeight - pageTop) / p : 1.0;
        m.panelHeight = m.windowHeight - pageTop;
        changed = true;
    }
    if (changed) m.panelWidth = compactW ? m.windowWidth : m.layoutWidth;
    return changed;
}

void WindowLayout::layoutWindow() {
    const LayoutMetrics& m = metrics_;
    Placer p(ctx_.view, unscaled_, m.verticalScale);

    // Every control inside the pages at the scale, the ones no rule names
    // included.
    for (int i = 0; i < ui::controlCount; ++i)
        if (Placer::inPage(static_cast<C>(i))) p.redraw(static_cast<C>(i));
    for (int code = page::connection; code <= page::extendedSetup; ++code)
        p.set(pagePanel(code), 0, m.pageTop, m.panelWidth, m.panelHeight);

    layoutHeader(p, m);
    layoutConnectionPage(p, m);
    layoutMainPage(p, ctx_.view, m);
    layoutParameterPages(p, m);
    layoutDetailsPage(p, m);
    layoutSchedulePage(p, m);
    PlaceScheduleButtons();
    layoutFirmwarePage(p, m);
    layoutStatusLine(p, m);
    // The outcome of an entry stands under its field, where the logic put
    // it: a new layout moves the field, and the outcome goes.
    for (C outcome : {C::Label_setupOutcome, C::Label_advSetupOutcome})
        ctx_.view.setVisible(outcome, false);
    layoutOverlayPages(ctx_.view, m);
}

void WindowLayout::PlaceScheduleButtons() {
    const LayoutMetrics& m = metrics_;
    Placer p(ctx_.view, unscaled_, m.verticalScale);
    const int fw = m.fieldWidth;
    const auto& labelY = m.gridLabelY;
    const auto& fieldY = m.gridFieldY;

    // Step k takes column (k-1)/2; odd steps rows 0 and 1, even steps rows 2
    // and 3: the target in the first row, the waiting time in the second.
    for (std::size_t i = 0; i < scheduleStepControls.size(); ++i) {
        const ScheduleStepControls& step = scheduleStepControls[i];
        const int x = gridColumn(m, static_cast<int>(i / 2));
        const std::size_t first = (i % 2) * 2;
        p.place(step.targetLabel, x, labelY[first], fw);
        p.place(step.target, x, fieldY[first], fw);
        p.place(step.timeLabel, x, labelY[first + 1], fw);
        p.place(step.time, x, fieldY[first + 1], fw);
        p.move(step.mark, x + fw + 8, fieldY[first] + 8);
    }

    // The add/remove pair and the Start/Stop pair take the slot of the first
    // step not shown.
    const int n = std::clamp(static_cast<int>(ctx_.scheduleStepCount), 1, 6);
    const int pitch = fieldY[1] - fieldY[0];
    if (n == 6) {
        // Six steps fill the grid: the remove button and the Start/Stop pair
        // stand in a row under the second column, between the loop switch
        // and CLEAR; there is no step to add.
        const int y = fieldY[4] - 6;
        p.move(C::Button_removeSchedule, m.col1, y);
        p.move(C::Button_schedStart, m.col1 + 50, y);
        p.move(C::Button_schedStop, m.col1 + 100, y);
    } else {
        const int x = gridColumn(m, n / 2);
        const std::size_t f = (n % 2 == 0) ? 0 : 2;
        p.move(C::Button_schedStart, x, fieldY[f + 1] - 8);
        p.move(C::Button_schedStop, x + pitch, fieldY[f + 1] - 8);
        if (n == 1) {
            // Nothing to remove: the two buttons swap places and the hidden
            // remove button waits beside the add button.
            p.move(C::Button_addSchedule, x, fieldY[f] - 8);
            p.move(C::Button_removeSchedule, x + pitch, fieldY[f] - 8);
        } else {
            p.move(C::Button_removeSchedule, x, fieldY[f] - 8);
            p.move(C::Button_addSchedule, x + pitch, fieldY[f] - 8);
        }
    }
    ctx_.view.setVisible(C::Button_removeSchedule, n > 1);
    ctx_.view.setVisible(C::Button_addSchedule, n < 5);
}

void WindowLayout::HideStepMarks() {
    for (const ScheduleStepControls& step : scheduleStepControls)
        ctx_.view.setVisible(step.mark, false);
}

}  // namespace selvane::form
