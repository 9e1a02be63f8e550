#pragma once
// The window's own small widgets: everything is painted with QPainter, so the
// program ships no image files and stays sharp at any display scaling.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QWidget>
#include <cstdint>

class QLineEdit;

namespace selvane::app {

// The symbol a round tool button shows instead of a caption.
enum class Glyph : uint8_t {
    None,
    Home,
    Back,
    Gear,
    Clock,
    Firmware,  // chip with an upward arrow
    Info,
    Reset,
    Plus,
    Minus,
    Play,
    Stop,
    Folder,
    Boot,
    Upload,
    Emergency,
};

// A push button that paints a glyph over its styled background. Its text is
// kept (the window logic may read it) and shown as tooltip, not painted.
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    GlyphButton(Glyph glyph, QWidget* parent);
    Glyph glyph() const { return glyph_; }
    QString caption() const { return caption_; }
    void setCaption(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    QString caption_;
};

// An editable selector whose drop-down chevron is painted, as the style sheet
// that rounds its frame leaves none. Its list may show a detail beside each
// item (detailRole), in a quieter colour; the list then grows wide enough for
// both.
//
// An item chosen without the list (the arrow keys, Home, End on the focused
// box; Enter on a typed item's name) is a choice as one made in the list: it
// also reports popupClosed, so the window acts on it as on the list's. The
// mouse wheel, which turns a box the pointer merely passes over, changes
// nothing.
class SelectorBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int detailRole = Qt::UserRole + 1;
    explicit SelectorBox(QWidget* parent);
    void hidePopup() override;
    void showPopup() override;

signals:
    // The drop-down list closed, with or without a change of item, or an
    // item was chosen without it.
    void popupClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // From the list's closing until the events of that moment are handled:
    // the choice the list reports next is the one popupClosed announced.
    bool listClosing_ = false;
};

// Paints an item of a selector's list with its detail after it.
class DetailItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A one-line label that shortens its text at the end ("…") when the line is
// too narrow, with the whole text as its tooltip.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent) : QLabel(parent) {}
    void setFullText(const QString& text);
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

// Round status indicator: a filled circle with a thin darker border.
class CircleWidget : public QWidget {
    Q_OBJECT
public:
    explicit CircleWidget(QWidget* parent);
    uint32_t fill() const { return fill_; }
    void setFill(uint32_t argb);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t fill_;
};

// The logo and the two language flags. The drawing scales about the centre
// of the widget (the logo grows while the pointer is over it). Each takes the
// keyboard focus like a button and Enter or Space clicks it.
class PictureWidget : public QWidget {
    Q_OBJECT
public:
    enum class Picture : uint8_t { Logo, FlagItaly, FlagUnion };
    PictureWidget(Picture picture, QWidget* parent);
    double scale() const { return scale_; }
    void setScale(double scale);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintLogo(QPainter& p, const QRectF& r) const;
    static void paintFlagItaly(QPainter& p, const QRectF& r);
    static void paintFlagUnion(QPainter& p, const QRectF& r);

    Picture picture_;
    double scale_ = 1.0;
    bool pressed_ = false;
};

// An on/off switch: a rounded track with a sliding knob.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Input rules of an edit field, applied keystroke by keystroke: a change that
// adds a character outside the accepted set, or that grows the text beyond the
// maximum length, is refused. Text the program sets itself is not filtered
// (announce it with programText first), and deleting is always possible, even
// from a text the rules would refuse.
class KeystrokeValidator : public QValidator {
    Q_OBJECT
public:
    explicit KeystrokeValidator(QLineEdit* field);
    void setAccepted(const QString& chars) { accepted_ = chars; }
    void setMaxLength(int length) { maxLength_ = length; }  // 0: no limit
    // The program is about to set this text: let it through as it is.
    void programText(const QString& text) { previous_ = text; }
    State validate(QString& input, int& pos) const override;

private:
    // The field's text before the change under validation: the toolkit has
    // already applied the change when it asks.
    QString previous_;
    QString accepted_;
    int maxLength_ = 0;
};

}  // namespace selvane::app
