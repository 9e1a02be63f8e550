#include "app/tform1.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include "app/plot_widget.h"
#include "app/presentation.h"
#include "app/style.h"
#include "app/widgets.h"
#include "ui/reading_order.h"

namespace selvane::app {
namespace {

using ui::Control;
using ui::ControlKind;
using C = Control;

}  // namespace

TForm1::TForm1(drive::DriveLink& link, form::FormSettings settings, form::PortEnumerator ports,
               int systemLanguageId, QWidget* parent)
    : QWidget(parent), view_(*this) {
    setAttribute(Qt::WA_StyledBackground);
    // The design size is the smallest the pages are laid out for on a screen
    // that holds it; a smaller screen lets the window shrink to the compact
    // layout once it is shown (fitToScreen).
    setMinimumSize(800, 480);
    view_.setBuilder([this](Control group) { buildGroup(group); });
    buildGroup(C::Form1);
    form_ = std::make_unique<form::MainForm>(view_, link, std::move(settings), std::move(ports));
    wireGroup(C::Form1);
    for (const form::TimerBinding& t : form_->bindings().timers())
        connect(view_.timer(t.timer), &QTimer::timeout, this, [this, h = t.handler] { run(h); });
    // The system's port listing waits until the window has been painted once.
    run([&] { form_->FormCreate(systemLanguageId, form::PortListing::whenShown); });
}

QWidget* TForm1::widget(Control c) {
    view_.ensureBuilt(c);
    return view_.widget(c);
}

void TForm1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (firstPaintDone_) return;
    firstPaintDone_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (form_ && !destroyed_) run([this] { form_->FormShown(); });
        },
        Qt::QueuedConnection);
}

TForm1::~TForm1() {
    destroyForm();
    for (int t = 0; t < ui::timerCount; ++t) view_.timer(static_cast<ui::TimerId>(t))->stop();
}

void TForm1::destroyForm() {
    if (destroyed_ || !form_) return;
    destroyed_ = true;
    run([this] { form_->FormDestroy(); });
}

void TForm1::run(const std::function<void()>& handler) { runGuarded(view_, handler); }

// ------------------------------------------------------------------ building

void TForm1::buildGroup(Control group) {
    for (int i = 0; i < ui::controlCount; ++i) {
        const auto c = static_cast<Control>(i);
        if (ui::buildGroupOf(c) != group) continue;
        const ui::ControlInfo& info = ui::controlInfo(c);
        if (info.kind == ControlKind::Form) {
            view_.adopt(c, this);
            setObjectName(QString::fromLatin1(info.name));
            view_.setText(c, info.text);
            continue;
        }
        QWidget* parent = view_.widget(info.parent);
        if (parent == nullptr)
            throw std::logic_error(std::string("control listed before its parent: ") + info.name);
        QWidget* w = createWidget(c, parent);
        w->setObjectName(QString::fromLatin1(info.name));
        w->setProperty("role", QString::fromLatin1(presentationOf(c).role));
        view_.attach(c, w);
    }
    if (group != C::Form1) keepTableStacking(group);
    // The window's own group is wired once the logic exists.
    if (!form_) return;
    wireGroup(group);
    installPageWidgets(view_, *form_, group);
}

void TForm1::keepTableStacking(Control group) {
    // A widget made later lies over its siblings; the table's order is the
    // order they lie in (the status line over the pages, the boxes over
    // their page), so a page built when first shown goes under the first
    // sibling listed after it that is already there.
    const Control parent = ui::controlInfo(group).parent;
    for (int i = static_cast<int>(group) + 1; i < ui::controlCount; ++i) {
        const auto later = static_cast<Control>(i);
        if (ui::controlInfo(later).parent != parent) continue;
        if (QWidget* above = view_.widget(later)) {
            view_.widget(group)->stackUnder(above);
            return;
        }
    }
}

QWidget* TForm1::createWidget(Control c, QWidget* parent) {
    const Presentation& look = presentationOf(c);
    switch (ui::controlInfo(c).kind) {
        case ControlKind::Form: break;
        case ControlKind::Panel: {
            auto* frame = new QFrame(parent);
            frame->setFrameShape(QFrame::NoFrame);
            return frame;
        }
        case ControlKind::Button: {
            QPushButton* b = look.glyph == Glyph::None ? new QPushButton(parent)
                                                       : new GlyphButton(look.glyph, parent);
            b->setAutoDefault(false);
            if (look.glyph == Glyph::None) b->setCursor(Qt::PointingHandCursor);
            return b;
        }
        case ControlKind::Label: {
            auto* label = look.elide ? new ElidingLabel(parent) : new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(look.alignment);
            label->setWordWrap(look.wordWrap);
            return label;
        }
        case ControlKind::Text: {
            if (look.scrollable) {
                auto* list = new QPlainTextEdit(parent);
                list->setReadOnly(true);
                list->setFrameShape(QFrame::NoFrame);
                list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                list->setTextInteractionFlags(Qt::TextSelectableByMouse);
                list->setFocusPolicy(Qt::ClickFocus);
                return list;
            }
            auto* text = new QLabel(parent);
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The information block lines its values up; the header line reads as text.
            if (c == C::Text_info) {
                QFont font(style::monospaceFamily());
                font.setStyleHint(QFont::Monospace);
                font.setPointSizeF(8.5);
                text->setFont(font);
            }
            return text;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(parent);
            edit->setValidator(new KeystrokeValidator(edit));
            return edit;
        }
        case ControlKind::ComboEdit: {
            auto* box = new SelectorBox(parent);
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->setCompleter(nullptr);
            box->setMaxVisibleItems(12);
            return box;
        }
        case ControlKind::Switch: return new SwitchButton(parent);
        case ControlKind::Circle: return new CircleWidget(parent);
        case ControlKind::Image: return new PictureWidget(look.picture, parent);
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            bar->setValue(0);
            // The pages show the number in a label of their own.
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::List: {
            auto* list = new QListWidget(parent);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setUniformItemSizes(true);
            return list;
        }
        case ControlKind::NumberBox: {
            auto* box = new QSpinBox(parent);
            box->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            return box;
        }
    }
    throw std::logic_error("no widget for the window itself");
}

// ------------------------------------------------------------------- wiring

void TForm1::wireGroup(Control group) {
    for (const form::ControlBinding& b : form_->bindings().controls())
        if (ui::buildGroupOf(b.control) == group) wireBinding(b);
}

void TForm1::wireBinding(const form::ControlBinding& b) {
    QWidget* w = view_.widget(b.control);
    switch (b.event) {
        case form::UiEvent::Click:
            hooks_[index(b.control)].click = true;
            if (auto* picture = qobject_cast<PictureWidget*>(w)) {
                connect(picture, &PictureWidget::clicked, this, [this, h = b.handler] { run(h); });
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                connect(button, &QAbstractButton::clicked, this, [this, h = b.handler] { run(h); });
            } else if (auto* list = qobject_cast<QListWidget*>(w)) {
                // A list's item activated: a double click, or Enter on it
                // (the item is the current one by then).
                connect(list, &QListWidget::itemActivated, this, [this, h = b.handler] { run(h); });
            } else {
                throw std::logic_error(std::string("no click on ") +
                                       ui::controlInfo(b.control).name);
            }
            break;
        case form::UiEvent::MouseEnter:
            hooks_[index(b.control)].enter = b.handler;
            hookPointer(b.control);
            break;
        case form::UiEvent::MouseLeave:
            hooks_[index(b.control)].leave = b.handler;
            hookPointer(b.control);
            break;
        case form::UiEvent::MouseMove:
            hooks_[index(b.control)].mouseMove = b.handler;
            hookPointer(b.control);
            break;
        case form::UiEvent::MouseDown:
            hooks_[index(b.control)].mouseDown = b.handler;
            hookPointer(b.control);
            break;
        case form::UiEvent::MouseUp:
            hooks_[index(b.control)].mouseUp = b.handler;
            hookPointer(b.control);
            break;
        case form::UiEvent::Switch:
            // The user's flip only: the program's own changes of the
            // switch emit nothing.
            if (auto* sw = qobject_cast<SwitchButton*>(w)) {
                hooks_[index(b.control)].click = true;
                connect(sw, &QAbstractButton::clicked, this, [this, h = b.handler] { run(h); });
            } else {
                throw std::logic_error(std::string("no switch event on ") +
                                       ui::controlInfo(b.control).name);
            }
            break;
        case form::UiEvent::EnterKeyDown:
            hooks_[index(b.control)].enterKeyDown = b.handler;
            hookPointer(b.control);
            break;
        case form::UiEvent::EnterKeyUp:
            hooks_[index(b.control)].enterKeyUp = b.handler;
            hookPointer(b.control);
            break;
        case form::UiEvent::Exit:
            hooks_[index(b.control)].exit = b.handler;
            hookPointer(b.control);
            break;
        case form::UiEvent::ClosePopup:
            if (auto* box = qobject_cast<SelectorBox*>(w)) {
                // After the box took the chosen item.
                connect(
                    box, &SelectorBox::popupClosed, this, [this, h = b.handler] { run(h); },
                    Qt::QueuedConnection);
            } else {
                throw std::logic_error(std::string("no list to close on ") +
                                       ui::controlInfo(b.control).name);
            }
            break;
        case form::UiEvent::EscapeKey: {
            if (b.control != Control::Form1)
                throw std::logic_error(std::string("the Esc key belongs to the window, not ") +
                                       ui::controlInfo(b.control).name);
            // Anywhere in the window, unless the focused control uses the
            // key itself (an open list closes first).
            auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
            escape->setContext(Qt::WindowShortcut);
            connect(escape, &QShortcut::activated, this, [this, h = b.handler] { run(h); });
            break;
        }
    }
}

void TForm1::hookPointer(Control c) {
    const auto already = std::find_if(hooked_.begin(), hooked_.end(),
                                      [c](const auto& entry) { return entry.second == c; });
    QWidget* w = view_.widget(c);
    if (hooks_[index(c)].mouseMove) {
        w->setMouseTracking(true);
        if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit())
            box->lineEdit()->setMouseTracking(true);
    }
    if (already != hooked_.end()) return;
    std::vector<QWidget*> watched{w};
    // An editable selector is mostly covered by its edit line: watch both.
    if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit())
        watched.push_back(box->lineEdit());
    for (QWidget* target : watched) {
        target->installEventFilter(this);
        hooked_.emplace_back(target, c);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const auto it = std::find_if(hooked_.begin(), hooked_.end(),
                                 [watched](const auto& entry) { return entry.first == watched; });
    if (it == hooked_.end()) return QWidget::eventFilter(watched, event);
    const PointerHooks& hooks = hooks_[index(it->second)];
    const form::Handler* handler = nullptr;
    const auto leftButton = [event] {
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    };
    switch (event->type()) {
        case QEvent::Enter: handler = &hooks.enter; break;
        case QEvent::Leave: handler = &hooks.leave; break;
        case QEvent::MouseMove: handler = &hooks.mouseMove; break;
        // A quick second press comes as a double click.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (leftButton()) handler = &hooks.mouseDown;
            break;
        // Delivered to the control that got the press, wherever the pointer
        // is released.
        case QEvent::MouseButtonRelease:
            if (leftButton()) handler = &hooks.mouseUp;
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !key->isAutoRepeat())
                handler =
                    event->type() == QEvent::KeyPress ? &hooks.enterKeyDown : &hooks.enterKeyUp;
            break;
        }
        // Leaving the field; not the window losing the focus.
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
                handler = &hooks.exit;
            break;
        default: break;
    }
    if (handler && *handler) run(*handler);
    return false;  // the widget still gets its event
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto* button = qobject_cast<QAbstractButton*>(focusWidget());
    const std::optional<Control> c =
        button != nullptr ? ui::controlByName(button->objectName().toStdString()) : std::nullopt;
    if (!enter || event->isAutoRepeat() || !c || !button->isEnabled() || !button->isVisible()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const PointerHooks& hooks = hooks_[index(*c)];
    if (hooks.click) {
        button->click();
    } else if (hooks.mouseDown && !hooks.mouseUp) {
        run(hooks.mouseDown);
    }
}

std::vector<QWidget*> TForm1::focusChain() const {
    std::vector<QWidget*> widgets;
    std::vector<Control> controls;
    std::vector<ui::Rect> places;
    for (int i = 0; i < ui::controlCount; ++i) {
        QWidget* w = view_.widget(static_cast<Control>(i));
        if (w == nullptr || w == this || !w->isVisibleTo(this) || !w->isEnabled()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) == 0) continue;
        const QPoint at = w->mapTo(this, QPoint(0, 0));
        widgets.push_back(w);
        controls.push_back(static_cast<Control>(i));
        places.push_back({at.x(), at.y(), w->width(), w->height()});
    }
    std::vector<QWidget*> chain;
    for (std::size_t k : ui::focusOrder(controls, places)) chain.push_back(widgets[k]);
    return chain;
}

bool TForm1::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> chain = focusChain();
    if (chain.empty()) return QWidget::focusNextPrevChild(next);
    // The focus may sit inside a control (a selector's edit line).
    QWidget* focused = focusWidget();
    auto at = chain.end();
    for (QWidget* w = focused; w != nullptr && at == chain.end(); w = w->parentWidget())
        at = std::find(chain.begin(), chain.end(), w);
    std::size_t k = 0;
    if (at != chain.end()) {
        const auto here = static_cast<std::size_t>(at - chain.begin());
        k = next ? (here + 1) % chain.size() : (here + chain.size() - 1) % chain.size();
    } else if (!next) {
        k = chain.size() - 1;
    }
    chain[k]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TForm1::fitToScreen(QSize available, QMargins frame) {
    const form::ClientSize fit =
        form::clientSizeFor(available.width(), available.height(),
                            {frame.left(), frame.top(), frame.right(), frame.bottom()});
    setMinimumSize(fit.width, fit.height);
    const QSize wanted(std::min(width(), fit.width), std::min(height(), fit.height));
    if (wanted != size()) resize(wanted);
}

void TForm1::fitToCurrentScreen() {
    if (!followsScreen_) return;
    QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QWindow* window = windowHandle();
    fitToScreen(screen->availableGeometry().size(),
                window != nullptr ? window->frameMargins() : QMargins());
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &TForm1::fitToCurrentScreen,
                Qt::UniqueConnection);
    }
    fitToCurrentScreen();
    // A window manager puts its frame around the window after it is shown.
    QTimer::singleShot(300, this, &TForm1::fitToCurrentScreen);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (form_) run([this] { form_->FormResize(); });
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && form_ && !destroyed_)
        run([this] { form_->FormDeactivate(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The logic may keep the window open (the user asked not to stop an upload).
    bool mayClose = true;
    if (form_ && !destroyed_) run([&] { mayClose = form_->FormCloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    destroyForm();
    event->accept();
}

}  // namespace selvane::app
