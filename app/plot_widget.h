#pragma once
// The live plot drawn with Qt's own painting: each shown channel reduced to
// its minimum and maximum per pixel column (plot/decimate.h), so an hour of
// samples draws as fast as a minute; the markers as lines with their text;
// the values under the pointer. What is shown, and how the pointer moves it,
// is decided by the plot page (form/plot_page.h); this only draws and hands
// the pointer on.
#include <QWidget>

#include "form/live_plot.h"
#include "form/main_form.h"
#include "form/plot_page.h"

namespace selvane::app {

class WidgetView;

class PlotWidget final : public QWidget, public form::PlotCanvas {
public:
    PlotWidget(const form::LivePlot& plot, form::PlotPage& page, QWidget* parent);

    void redraw() override { update(); }
    bool savePng(const std::string& path, std::string& error) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double fraction(double x) const;

    const form::LivePlot& plot_;
    form::PlotPage& page_;
    int pointerX_ = -1;
    int dragFromX_ = -1;
};

// What a group of controls needs besides their widgets, once they are built:
// the plot in its panel, the traffic text in a monospaced font, and the two
// pages laid over others their own background.
void installPageWidgets(WidgetView& view, form::MainForm& form, ui::Control group);

}  // namespace selvane::app
