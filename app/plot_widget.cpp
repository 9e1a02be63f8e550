/*
 * Paints the live plot and passes pointer movement on to the plot page. Mouse and wheel events are
 * converted to fractions of the width, so the page needs no pixels; paintEvent then reads the
 * view, the samples and the markers afresh. The widget's own state is two x positions, the
 * pointer's and the drag's, with -1 for none. installPageWidgets puts the widget into its panel
 * and registers it as the page's canvas, through which the page asks for redraws and PNG files.
 */
#include "app/plot_widget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/style.h"
#include "app/widget_view.h"
#include "form/main_form.h"
#include "plot/decimate.h"

namespace selvane::app {
namespace {

using C = ui::Control;

// One colour per plotted channel, in the order of form::plottedChannels.
const char* const channelColours[] = {"#1f6fd1", "#2e8b57", "#d2691e", "#b22222", "#7b3fb3"};

constexpr int legendHeight = 16;

// The y of a value in a range, over a plot area of the given height.
double yOf(int32_t v, plot::AxisRange r, double top, double height) {
    // Calculated in double, so a wide range can't overflow an integer. A flat range (max equal to
    // min) would divide by zero; its values are drawn at half height instead. Screen y grows
    // downwards: with range 0..100, top 20 and height 164, the value 75 gives 20 + 164 - 123 = 61.
    const double span = static_cast<double>(r.max) - r.min;
    const double f = span > 0 ? (static_cast<double>(v) - r.min) / span : 0.5;
    return top + height - f * height;
}

}  // namespace

// Keeps references to the plot and the page, so both must outlive the widget.
PlotWidget::PlotWidget(const form::LivePlot& plot, form::PlotPage& page, QWidget* parent)
    : QWidget(parent), plot_(plot), page_(page) {
    setObjectName(QStringLiteral("PlotWidget"));
    // Without tracking, move events would arrive only while a button is held, and the values under
    // the pointer would not follow it.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Also used for distances, so the result may be negative, or exceed 1 outside the widget. A widget
// without width gives 0.
double PlotWidget::fraction(double x) const { return width() > 0 ? x / width() : 0; }

bool PlotWidget::savePng(const std::string& path, std::string& error) {
    // The pointer's line and values belong to the screen, not the picture.
    const int pointer = pointerX_;
    // grab() runs paintEvent before it returns, so hiding the pointer for this one call is enough;
    // it is restored straight afterwards.
    pointerX_ = -1;
    const QPixmap picture = grab();
    pointerX_ = pointer;
    if (picture.save(QString::fromStdString(path), "PNG")) return true;
    error = "the image could not be written to " + path;
    return false;
}

void PlotWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const plot::PlotView& view = plot_.view();
    // Taken once per painting, so that traces, markers and the foot text agree on the same stretch
    // of time. Later parts are drawn over earlier ones.
    const plot::Span span = view.span(plot_.nowMs());
    const int w = width();
    const double top = legendHeight + 4;
    // In a widget 200 high the plot runs from y = 20 to 184, leaving 16 pixels for the foot text.
    // The lower limit of 1 keeps the height positive in a very small widget.
    const double height = std::max(1, this->height() - legendHeight - 20);

    // Grid: a line at each tenth of the span.
    p.setPen(QColor(style::border));
    for (int i = 1; i < 10; ++i) {
        const int x = w * i / 10;
        p.drawLine(x, static_cast<int>(top), x, static_cast<int>(top + height));
    }
    p.drawRect(0, static_cast<int>(top), w - 1, static_cast<int>(height));

    // Each shown channel, min and max of every column joined to the next.
    int legendX = 4;
    QFont small = font();
    small.setPointSizeF(7.5);
    p.setFont(small);
    for (std::size_t i = 0; i < std::size(form::plottedChannels); ++i) {
        const plot::Channel c = form::plottedChannels[i];
        if (!view.shown(c)) continue;
        const plot::SampleRing& ring = plot_.series().ring(c);
        // Each channel is scaled to its own range, so the heights of two traces can't be compared
        // directly; the legend prints the range for that reason.
        const plot::AxisRange r = view.range(c, ring, span);
        // Colours go by position in plottedChannels, hidden channels included, so a channel keeps
        // its colour when others are switched off. A channel added there needs a colour here.
        const QColor colour(channelColours[i]);
        p.setPen(colour);
        const QString legend = QStringLiteral("%1 [%2 … %3]")
                                   .arg(QString::fromLatin1(plot::channelName(c)))
                                   .arg(r.min)
                                   .arg(r.max);
        p.drawText(legendX, legendHeight - 3, legend);
        legendX += p.fontMetrics().horizontalAdvance(legend) + 12;

        // One column per pixel of width, so the column's index is also its x.
        const std::vector<plot::Column> columns = plot::decimate(ring, span.t0, span.t1, w);
        int lastX = -1;  // the last column with samples, joined to the next one
        double lastY = 0;
        for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
            const plot::Column& col = columns[static_cast<std::size_t>(x)];
            if (col.empty) continue;
            const double yFirst = yOf(col.first, r, top, height);
            // The join runs from the previous column's last sample to this one's first, then the
            // vertical line covers everything between min and max. Empty columns are skipped: with
            // samples at x = 10 and 13 and none between, a straight line bridges the gap.
            if (lastX >= 0) p.drawLine(QPointF(lastX, lastY), QPointF(x, yFirst));
            p.drawLine(QPointF(x, yOf(col.min, r, top, height)),
                       QPointF(x, yOf(col.max, r, top, height)));
            lastY = yOf(col.last, r, top, height);
            lastX = x;
        }
    }

    // Markers in the span: a dashed line and the command or alarm.
    QPen markerPen(QColor(style::mutedText));
    markerPen.setStyle(Qt::DashLine);
    const auto& markers = plot_.series().markers();
    // Pixels per millisecond: 600 pixels for 60000 ms give 0.01, which puts a marker 15000 ms
    // after t0 at x = 150.
    const double perMs = span.length() > 0 ? static_cast<double>(w) / span.length() : 0;
    int row = 0;
    // The binary search relies on markers being sorted by time. It finds the first one at or after
    // t0, and the loop stops before t1.
    for (auto it = std::lower_bound(markers.begin(), markers.end(), span.t0,
                                    [](const plot::Marker&m, int32_t t) { return m.tMs < t; });
         it != markers.end() && it->tMs < span.t1; ++it) {
        const double x = (it->tMs - span.t0) * perMs;
        p.setPen(markerPen);
        p.drawLine(QPointF(x, top), QPointF(x, top + height));
        p.setPen(QColor(style::text));
        // Texts step through four rows 10 pixels apart, so that close markers overlap less; the
        // fifth is back in the first row.
        p.drawText(QPointF(x + 2, top + 10 + 10 * (row++ % 4)), QString::fromStdString(it->text));
    }

    // The span's length at the foot, and the state when held.
    p.setPen(QColor(style::mutedText));
    QString foot = QStringLiteral("%1 s").arg(span.length() / 1000.0, 0, 'f', 1);
    if (view.held()) foot += QStringLiteral("  ‖");
    if (view.armed()) foot += QStringLiteral("  ⌖");
    p.drawText(4, this->height() - 4, foot);

    // The pointer can be outside the width while a drag continues beyond the edge, or after the
    // widget has become narrower.
    if (pointerX_ >= 0 && pointerX_ < w) {
        p.setPen(QColor(style::focus));
        p.drawLine(pointerX_, static_cast<int>(top), pointerX_, static_cast<int>(top + height));
        p.setPen(QColor(style::text));
        const QString values = QString::fromStdString(page_.valuesAt(fraction(pointerX_)));
        p.drawText(QRect(60, this->height() - 16, w - 64, 16), Qt::AlignRight | Qt::AlignVCenter,
                   values);
    }
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (dragFromX_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        // Passes the movement since the last event, not since the press; moving dragFromX_ along
        // makes the steps add up. From x = 100 to 90 in a width of 500 is -0.02.
        page_.drag(fraction(x - dragFromX_));
        dragFromX_ = x;
    }
    pointerX_ = x;
    update();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragFromX_ = static_cast<int>(event->position().x());
}

// Releasing whichever button ends the drag.
void PlotWidget::mouseReleaseEvent(QMouseEvent*) { dragFromX_ = -1; }

void PlotWidget::leaveEvent(QEvent*) {
    pointerX_ = -1;
    update();
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
    // A usual wheel reports 120 per notch, so 240 gives two steps and -120 gives minus one.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) page_.wheel(steps, fraction(event->position().x()));
    // Accepted even without a step, so that the event doesn't travel on to a parent widget.
    event->accept();
}

// The group's widgets must exist before this is called, since they are looked up in the view.
void installPageWidgets(WidgetView& view, form::MainForm& form, C group) {
    if (group == C::Panel_plot) {
        QWidget* area = view.widget(C::Panel_plotArea);
        auto* plot = new PlotWidget(form.livePlot(), form.plotPage(), area);
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(plot);
        // The area owns the widget as its Qt parent; the page just gets it as its canvas.
        form.plotPage().setCanvas(plot);
    } else if (group == C::Panel_traffic) {
        QFont mono(style::monospaceFamily());
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSizeF(7.5);
        view.widget(C::Text_traffic)->setFont(mono);
    } else {
        // Other groups need nothing more and must not reach the background setting below.
        return;
    }
    // Laid over another page: their own background hides it.
    view.widget(group)->setAutoFillBackground(true);
}

}  // namespace selvane::app
