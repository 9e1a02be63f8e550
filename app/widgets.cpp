#include "app/widgets.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>

#include "app/style.h"

namespace selvane::app {
namespace {

QColor glyphColour(const QAbstractButton& b) {
    if (!b.isEnabled()) return QColor(style::disabledText);
    if (b.isDown()) return QColor(style::accentDark);
    if (b.underMouse()) return QColor(style::accent);
    return QColor(style::glyph);
}

// The keyboard focus on a painted control: a ring in the focus colour.
void drawFocusRing(QPainter& p, const QRectF& r, double radius) {
    p.save();
    p.setPen(QPen(QColor(style::focus), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

void drawFilled(QPainter& p, const QPainterPath& path) {
    const QColor colour = p.pen().color();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
}

// Glyphs are drawn in a unit box of side s centred on c; the pen is set by the caller.
void drawHome(QPainter& p, QPointF c, double s) {
    const double h = s / 2;
    QPainterPath roof;
    roof.moveTo(c.x() - h, c.y() - 0.05 * s);
    roof.lineTo(c.x(), c.y() - h);
    roof.lineTo(c.x() + h, c.y() - 0.05 * s);
    p.drawPath(roof);
    QPainterPath body;
    body.moveTo(c.x() - 0.34 * s, c.y() - 0.18 * s);
    body.lineTo(c.x() - 0.34 * s, c.y() + h);
    body.lineTo(c.x() + 0.34 * s, c.y() + h);
    body.lineTo(c.x() + 0.34 * s, c.y() - 0.18 * s);
    p.drawPath(body);
    p.drawLine(QPointF(c.x() - 0.1 * s, c.y() + h), QPointF(c.x() - 0.1 * s, c.y() + 0.12 * s));
    p.drawLine(QPointF(c.x() - 0.1 * s, c.y() + 0.12 * s),
               QPointF(c.x() + 0.1 * s, c.y() + 0.12 * s));
    p.drawLine(QPointF(c.x() + 0.1 * s, c.y() + 0.12 * s), QPointF(c.x() + 0.1 * s, c.y() + h));
}

void drawBack(QPainter& p, QPointF c, double s) {
    // A U-turn: left along the top, round the right, back along the bottom.
    QPainterPath path;
    path.moveTo(c.x() - 0.45 * s, c.y() - 0.2 * s);
    path.lineTo(c.x() + 0.15 * s, c.y() - 0.2 * s);
    path.arcTo(QRectF(c.x() - 0.05 * s, c.y() - 0.2 * s, 0.5 * s, 0.5 * s), 90, -180);
    path.lineTo(c.x() - 0.2 * s, c.y() + 0.3 * s);
    p.drawPath(path);
    QPainterPath head;
    head.moveTo(c.x() - 0.22 * s, c.y() - 0.42 * s);
    head.lineTo(c.x() - 0.45 * s, c.y() - 0.2 * s);
    head.lineTo(c.x() - 0.22 * s, c.y() + 0.02 * s);
    p.drawPath(head);
}

void drawGear(QPainter& p, QPointF c, double s) {
    const int teeth = 8;
    const double outer = 0.5 * s;
    const double inner = 0.36 * s;
    QPainterPath gear;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth is four points: rise, top, top, fall.
        const double angle = (i / 4 + ((i % 4) * 0.25 - 0.06)) * (2 * M_PI / teeth);
        const double r = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
        const QPointF pt(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (i == 0) {
            gear.moveTo(pt);
        } else {
            gear.lineTo(pt);
        }
    }
    gear.closeSubpath();
    gear.addEllipse(c, 0.15 * s, 0.15 * s);
    gear.setFillRule(Qt::OddEvenFill);
    drawFilled(p, gear);
}

void drawClock(QPainter& p, QPointF c, double s) {
    p.drawEllipse(c, 0.46 * s, 0.46 * s);
    p.drawLine(c, QPointF(c.x(), c.y() - 0.3 * s));
    p.drawLine(c, QPointF(c.x() + 0.22 * s, c.y() + 0.1 * s));
}

void drawArrowUp(QPainter& p, QPointF top, double length, double wing) {
    p.drawLine(top, QPointF(top.x(), top.y() + length));
    QPainterPath head;
    head.moveTo(top.x() - wing, top.y() + wing);
    head.lineTo(top);
    head.lineTo(top.x() + wing, top.y() + wing);
    p.drawPath(head);
}

void drawFirmware(QPainter& p, QPointF c, double s) {
    const QRectF chip(c.x() - 0.3 * s, c.y() - 0.3 * s, 0.6 * s, 0.6 * s);
    p.drawRoundedRect(chip, 0.06 * s, 0.06 * s);
    for (int i = 0; i < 3; ++i) {
        const double off = (-0.15 + 0.15 * i) * s;
        p.drawLine(QPointF(c.x() + off, chip.top()), QPointF(c.x() + off, chip.top() - 0.14 * s));
        p.drawLine(QPointF(c.x() + off, chip.bottom()),
                   QPointF(c.x() + off, chip.bottom() + 0.14 * s));
        p.drawLine(QPointF(chip.left(), c.y() + off), QPointF(chip.left() - 0.14 * s, c.y() + off));
        p.drawLine(QPointF(chip.right(), c.y() + off),
                   QPointF(chip.right() + 0.14 * s, c.y() + off));
    }
    drawArrowUp(p, QPointF(c.x(), c.y() - 0.17 * s), 0.34 * s, 0.12 * s);
}

void drawInfo(QPainter& p, QPointF c, double s) {
    p.drawEllipse(c, 0.46 * s, 0.46 * s);
    p.drawLine(QPointF(c.x(), c.y() - 0.05 * s), QPointF(c.x(), c.y() + 0.26 * s));
    QPainterPath dot;
    dot.addEllipse(QPointF(c.x(), c.y() - 0.24 * s), 0.07 * s, 0.07 * s);
    drawFilled(p, dot);
}

void drawReset(QPainter& p, QPointF c, double s) {
    const double r = 0.42 * s;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60);
    arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60, 290);
    p.drawPath(arc);
    // Arrow head at the start of the arc, pointing along it.
    const double a = qDegreesToRadians(60.0);
    const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    QPainterPath head;
    head.moveTo(tip.x() - 0.26 * s, tip.y() - 0.02 * s);
    head.lineTo(tip);
    head.lineTo(tip.x() - 0.02 * s, tip.y() + 0.26 * s);
    p.drawPath(head);
}

void drawPlay(QPainter& p, QPointF c, double s) {
    QPainterPath tri;
    tri.moveTo(c.x() - 0.28 * s, c.y() - 0.4 * s);
    tri.lineTo(c.x() + 0.4 * s, c.y());
    tri.lineTo(c.x() - 0.28 * s, c.y() + 0.4 * s);
    tri.closeSubpath();
    drawFilled(p, tri);
}

void drawStop(QPainter& p, QPointF c, double s) {
    QPainterPath sq;
    sq.addRoundedRect(QRectF(c.x() - 0.32 * s, c.y() - 0.32 * s, 0.64 * s, 0.64 * s), 0.06 * s,
                      0.06 * s);
    drawFilled(p, sq);
}

void drawFolder(QPainter& p, QPointF c, double s) {
    QPainterPath path;
    path.moveTo(c.x() - 0.45 * s, c.y() + 0.32 * s);
    path.lineTo(c.x() - 0.45 * s, c.y() - 0.32 * s);
    path.lineTo(c.x() - 0.12 * s, c.y() - 0.32 * s);
    path.lineTo(c.x() - 0.02 * s, c.y() - 0.2 * s);
    path.lineTo(c.x() + 0.45 * s, c.y() - 0.2 * s);
    path.lineTo(c.x() + 0.45 * s, c.y() + 0.32 * s);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(c.x() - 0.45 * s, c.y() - 0.06 * s),
               QPointF(c.x() + 0.45 * s, c.y() - 0.06 * s));
}

void drawBoot(QPainter& p, QPointF c, double s) {
    const double r = 0.4 * s;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60);
    arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60, 300);
    p.drawPath(arc);
    p.drawLine(QPointF(c.x(), c.y() - 0.5 * s), QPointF(c.x(), c.y()));
}

void drawUpload(QPainter& p, QPointF c, double s) {
    QPainterPath tray;
    tray.moveTo(c.x() - 0.45 * s, c.y() + 0.12 * s);
    tray.lineTo(c.x() - 0.45 * s, c.y() + 0.42 * s);
    tray.lineTo(c.x() + 0.45 * s, c.y() + 0.42 * s);
    tray.lineTo(c.x() + 0.45 * s, c.y() + 0.12 * s);
    p.drawPath(tray);
    drawArrowUp(p, QPointF(c.x(), c.y() - 0.45 * s), 0.68 * s, 0.2 * s);
}

// The emergency stop: a red mushroom on a yellow collar, whatever the state.
void drawEmergency(QPainter& p, const QRectF& r, bool down) {
    const double d = std::min(r.width(), r.height()) - 6;
    const QPointF c = r.center();
    p.save();
    p.setPen(QPen(QColor(0x8a, 0x6d, 0x00), 1));
    p.setBrush(QColor(0xf5, 0xc5, 0x18));
    p.drawEllipse(c, d / 2, d / 2);
    p.setPen(QPen(QColor(0x8c, 0x10, 0x10), 1));
    p.setBrush(down ? QColor(0xa8, 0x12, 0x12) : QColor(0xd9, 0x21, 0x21));
    p.drawEllipse(c, d * 0.34, d * 0.34);
    p.restore();
}

}  // namespace

// ---------------------------------------------------------------- GlyphButton

GlyphButton::GlyphButton(Glyph glyph, QWidget* parent) : QPushButton(parent), glyph_(glyph) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void GlyphButton::setCaption(const QString& text) {
    caption_ = text;
    setToolTip(QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")));
    setAccessibleName(toolTip());
}

void GlyphButton::paintEvent(QPaintEvent* event) {
    if (glyph_ == Glyph::Emergency) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawEmergency(p, QRectF(rect()), isDown());
        if (hasFocus()) {
            const double d = std::min(width(), height());
            const QRectF ring(QRectF(rect()).center() - QPointF(d / 2, d / 2), QSizeF(d, d));
            drawFocusRing(p, ring, d / 2);
        }
        return;
    }
    QPushButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(width(), height()) * 0.46;
    const QPointF c = QRectF(rect()).center();
    QPen pen(glyphColour(*this), std::max(1.4, s / 9));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph_) {
        case Glyph::Home: drawHome(p, c, s); break;
        case Glyph::Back: drawBack(p, c, s); break;
        case Glyph::Gear: drawGear(p, c, s); break;
        case Glyph::Clock: drawClock(p, c, s); break;
        case Glyph::Firmware: drawFirmware(p, c, s); break;
        case Glyph::Info: drawInfo(p, c, s); break;
        case Glyph::Reset: drawReset(p, c, s); break;
        case Glyph::Plus:
            p.drawLine(QPointF(c.x() - 0.4 * s, c.y()), QPointF(c.x() + 0.4 * s, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - 0.4 * s), QPointF(c.x(), c.y() + 0.4 * s));
            break;
        case Glyph::Minus:
            p.drawLine(QPointF(c.x() - 0.4 * s, c.y()), QPointF(c.x() + 0.4 * s, c.y()));
            break;
        case Glyph::Play: drawPlay(p, c, s); break;
        case Glyph::Stop: drawStop(p, c, s); break;
        case Glyph::Folder: drawFolder(p, c, s); break;
        case Glyph::Boot: drawBoot(p, c, s); break;
        case Glyph::Upload: drawUpload(p, c, s); break;
        case Glyph::None:
        case Glyph::Emergency: break;
    }
}

// ---------------------------------------------------------------- SelectorBox

SelectorBox::SelectorBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new DetailItemDelegate(this));
    connect(this, &QComboBox::activated, this, [this] {
        if (!listClosing_) emit popupClosed();
    });
}

void SelectorBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

void SelectorBox::showPopup() {
    // Wide enough for the longest item with its detail.
    int widest = width();
    QStyleOptionViewItem option;
    option.initFrom(view());
    for (int i = 0; i < count(); ++i)
        widest = std::max(
            widest,
            itemDelegate()->sizeHint(option, model()->index(i, modelColumn())).width() + 24);
    view()->setMinimumWidth(widest);
    QComboBox::showPopup();
}

void DetailItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString detail = index.data(SelectorBox::detailRole).toString();
    if (detail.isEmpty()) return;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(option.font);
    const int gap = 16;
    QRect area = option.rect.adjusted(8 + metrics.horizontalAdvance(text) + gap, 0, -8, 0);
    painter->save();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->setPen(selected ? QColor(Qt::white) : QColor(style::mutedText));
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                      metrics.elidedText(detail, Qt::ElideRight, area.width()));
    painter->restore();
}

QSize DetailItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString detail = index.data(SelectorBox::detailRole).toString();
    if (!detail.isEmpty()) {
        const QFontMetrics metrics(option.font);
        size.setWidth(size.width() + 16 + metrics.horizontalAdvance(detail));
    }
    return size;
}

// ---------------------------------------------------------------- ElidingLabel

void ElidingLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    elide();
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::elide() {
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
    if (shown != text()) QLabel::setText(shown);
}

void SelectorBox::hidePopup() {
    QComboBox::hidePopup();
    // The list reports its choice (activated) right after it closes, in the
    // same event.
    listClosing_ = true;
    QMetaObject::invokeMethod(
        this, [this] { listClosing_ = false; }, Qt::QueuedConnection);
    emit popupClosed();
}

void SelectorBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = isEnabled() ? QColor(style::glyph) : QColor(style::disabledText);
    QPen pen(colour, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const QPointF c(width() - 12.0, height() / 2.0);
    QPainterPath chevron;
    chevron.moveTo(c.x() - 4, c.y() - 2);
    chevron.lineTo(c.x(), c.y() + 2);
    chevron.lineTo(c.x() + 4, c.y() - 2);
    p.drawPath(chevron);
}

// --------------------------------------------------------------- CircleWidget

CircleWidget::CircleWidget(QWidget* parent) : QWidget(parent), fill_(0xFFFFFFFF) {}

void CircleWidget::setFill(uint32_t argb) {
    if (argb == fill_) return;
    fill_ = argb;
    update();
}

void CircleWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(fill_);
    // A white or light fill needs a visible edge; a strong colour gets a darker rim.
    const QColor rim = colour.lightness() > 200 ? QColor(style::border) : colour.darker(140);
    p.setPen(QPen(rim, 1));
    p.setBrush(colour);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.drawEllipse(r);
}

// ------------------------------------------------------------- PictureWidget

PictureWidget::PictureWidget(Picture picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        !event->isAutoRepeat()) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureWidget::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    update();
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) emit clicked();
}

void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(scale_, scale_);
    p.translate(-c);
    switch (picture_) {
        case Picture::Logo: paintLogo(p, QRectF(rect())); break;
        case Picture::FlagItaly: paintFlagItaly(p, QRectF(rect()).adjusted(1, 1, -1, -1)); break;
        case Picture::FlagUnion: paintFlagUnion(p, QRectF(rect()).adjusted(1, 1, -1, -1)); break;
    }
    if (hasFocus()) {
        p.resetTransform();
        drawFocusRing(p, QRectF(rect()), 3);
    }
}

void PictureWidget::paintLogo(QPainter& p, const QRectF& area) const {
    // Wordmark over two accent bars; at scale 1 it keeps a margin, so the
    // hover growth of 10 % stays inside the widget.
    const QRectF r = area.adjusted(area.width() * 0.06, area.height() * 0.1, -area.width() * 0.06,
                                   -area.height() * 0.1);
    QFont font(style::fontFamily());
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 106);
    font.setPixelSize(100);
    const QString word = QStringLiteral("SELVANE");
    QPainterPath text;
    text.addText(0, 0, font, word);
    const QRectF b = text.boundingRect();
    const double textHeight = r.height() * 0.66;
    const double k = std::min(r.width() / b.width(), textHeight / b.height());
    QTransform t;
    t.translate(r.center().x() - b.center().x() * k, r.top() + textHeight / 2 - b.center().y() * k);
    t.scale(k, k);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(style::logoText));
    p.drawPath(t.map(text));
    const double barY = r.top() + textHeight + r.height() * 0.12;
    const double barH = std::max(2.0, r.height() * 0.1);
    const double left = r.center().x() - b.width() * k / 2;
    const double width = b.width() * k;
    p.setBrush(QColor(style::accent));
    p.drawRoundedRect(QRectF(left, barY, width * 0.62, barH), barH / 2, barH / 2);
    p.setBrush(QColor(style::accentLight));
    p.drawRoundedRect(QRectF(left + width * 0.66, barY, width * 0.34, barH), barH / 2, barH / 2);
}

void PictureWidget::paintFlagItaly(QPainter& p, const QRectF& r) {
    const double w = r.width() / 3;
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(r.left(), r.top(), w, r.height()), QColor(0x00, 0x92, 0x46));
    p.fillRect(QRectF(r.left() + w, r.top(), w, r.height()), QColor(0xFF, 0xFF, 0xFF));
    p.fillRect(QRectF(r.left() + 2 * w, r.top(), r.width() - 2 * w, r.height()),
               QColor(0xCE, 0x2B, 0x37));
    p.setPen(QPen(QColor(style::border), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

void PictureWidget::paintFlagUnion(QPainter& p, const QRectF& r) {
    const QColor blue(0x01, 0x21, 0x69);
    const QColor red(0xC8, 0x10, 0x2E);
    p.save();
    p.setClipRect(r);
    p.fillRect(r, blue);
    const double h = r.height();
    auto diagonals = [&](const QColor& colour, double width) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topRight());
    };
    diagonals(Qt::white, h * 0.2);
    diagonals(red, h * 0.07);
    p.setPen(Qt::NoPen);
    const QPointF c = r.center();
    p.fillRect(QRectF(r.left(), c.y() - h / 6, r.width(), h / 3), Qt::white);
    p.fillRect(QRectF(c.x() - h / 6, r.top(), h / 3, h), Qt::white);
    p.fillRect(QRectF(r.left(), c.y() - h / 10, r.width(), h / 5), red);
    p.fillRect(QRectF(c.x() - h / 10, r.top(), h / 5, h), red);
    p.restore();
    p.setPen(QPen(QColor(style::border), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// -------------------------------------------------------------- SwitchButton

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize SwitchButton::sizeHint() const { return {50, 24}; }

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = std::min(height() - 2.0, 24.0);
    const QRectF track(1, (height() - h) / 2, width() - 2, h);
    QColor trackColour = isChecked() ? QColor(style::accent) : QColor(style::switchOff);
    if (!isEnabled()) trackColour = QColor(style::disabledBackground);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour);
    p.drawRoundedRect(track, h / 2, h / 2);
    const double d = h - 6;
    const double x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, underMouse() ? 60 : 35), 1));
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
    if (hasFocus()) drawFocusRing(p, track.adjusted(-1, -1, 1, 1), h / 2 + 1);
}

// -------------------------------------------------------- KeystrokeValidator

KeystrokeValidator::KeystrokeValidator(QLineEdit* field)
    : QValidator(field), previous_(field->text()) {
    connect(field, &QLineEdit::textChanged, this,
            [this](const QString& text) { previous_ = text; });
}

QValidator::State KeystrokeValidator::validate(QString& input, int&) const {
    if (input == previous_) return Acceptable;
    if (maxLength_ > 0 && input.size() > maxLength_ && input.size() > previous_.size())
        return Invalid;
    if (accepted_.isEmpty()) return Acceptable;
    // Characters outside the set may stay where they already were (a text the
    // program set), but the change must not add one.
    QHash<QChar, int> foreign;
    for (QChar ch : previous_)
        if (!accepted_.contains(ch)) ++foreign[ch];
    for (QChar ch : input) {
        if (accepted_.contains(ch)) continue;
        if (--foreign[ch] < 0) return Invalid;
    }
    return Acceptable;
}

}  // namespace selvane::app
