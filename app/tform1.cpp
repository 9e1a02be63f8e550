#include "app/tform1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>

#include "app/style.h"
#include "app/widgets.h"

namespace selvane::app {
namespace {

using ui::Control;
using ui::ControlKind;
using ui::MainForm;
using C = Control;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Texts of the window's design follow the old convention that "&&" stands
// for one ampersand; a label shows the ampersand, the logic keeps the text.
QString shownText(const std::string& s) {
    return qs(s).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

Glyph glyphFor(Control c) {
    switch (c) {
        case C::Button_home: return Glyph::Home;
        case C::Button_back: return Glyph::Back;
        case C::Button_setup: return Glyph::Gear;
        case C::Button_schedule: return Glyph::Clock;
        case C::Button_Fw: return Glyph::Firmware;
        case C::Button_details: return Glyph::Info;
        case C::Button_reset:
        case C::Button_reset1: return Glyph::Reset;
        case C::Button_addSchedule: return Glyph::Plus;
        case C::Button_removeSchedule: return Glyph::Minus;
        case C::Button_schedStart: return Glyph::Play;
        case C::Button_schedStop: return Glyph::Stop;
        case C::Button_SelectFwFile: return Glyph::Folder;
        case C::Button_bootMode: return Glyph::Boot;
        case C::Button_ProgramFirmware: return Glyph::Upload;
        case C::Button_emergency: return Glyph::Emergency;
        default: return Glyph::None;
    }
}

// The style role of a control: a property the style sheet selects on.
const char* roleOf(Control c, const ui::ControlInfo& info) {
    switch (c) {
        case C::Button_advanced:
        case C::Button_advanced_2:
        case C::Button_normal:
        case C::Button_normal_2:
        case C::Button_extended: return "nav";
        case C::Button_Preset:
        case C::Button_defaultAdv:
        case C::Button_clearSched:
        case C::Button_openSched:
        case C::Button_saveSched:
        case C::Button_searchCOM: return "secondary";
        case C::Button_stop: return "danger";
        case C::Label_connectionError:
        case C::Label_idError:
        case C::Label_noSelectError:
        case C::Label_comError: return "error";
        case C::Label_mainAlarm: return "banner";
        case C::Label_Fw:
        case C::Label_setup:
        case C::Label_sched:
        case C::Label_info:
        case C::Label_reset:
        case C::Label_reset1: return "hint";
        case C::Label_status:
        case C::Label_alarms:
        case C::Label_statDetails:
        case C::Label34: return "heading";
        case C::Label_TempMot:
        case C::Label_TempElt:
        case C::Label32:
        case C::Label33:
        case C::LabelEmer: return "caption";
        case C::Text_infoShort: return "info";
        case C::Text_info: return "infoBlock";
        default: break;
    }
    if (info.kind == ControlKind::Panel) return info.parent == C::Form1 ? "page" : "box";
    if (info.kind == ControlKind::Button) {
        const Glyph g = glyphFor(c);
        if (g == Glyph::Emergency) return "emergency";
        if (g != Glyph::None) return "tool";
    }
    return "";
}

Qt::Alignment labelAlignment(Control c) {
    switch (c) {
        case C::Label_Fw:
        case C::Label_setup:
        case C::Label_sched:
        case C::Label_info:
        case C::Label_reset:
        case C::Label_reset1:
        case C::LabelEmer: return Qt::AlignCenter;  // centred on or under their button
        case C::Label32:
        case C::Label33: return Qt::AlignRight | Qt::AlignVCenter;  // beside the switch
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

PictureWidget::Picture pictureFor(Control c) {
    if (c == C::Image_flagIT) return PictureWidget::Picture::FlagItaly;
    if (c == C::Image_flagEN) return PictureWidget::Picture::FlagUnion;
    return PictureWidget::Picture::Logo;
}

// Runs fn under the standard exception display: a std::exception shows its
// message, anything else an empty one.
template <typename F>
void guarded(ui::View& view, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        view.showError(e.what());
    } catch (...) {
        view.showError("");
    }
}

KeystrokeValidator* validatorOf(QWidget* edit) {
    return edit->findChild<KeystrokeValidator*>(QString(), Qt::FindDirectChildrenOnly);
}

QTimer* makeTimer(QObject* parent) {
    auto* t = new QTimer(parent);
    t->setTimerType(Qt::PreciseTimer);
    t->setInterval(1000);  // the toolkit's default until the logic sets its own
    return t;
}

}  // namespace

TForm1::TForm1(drive::DriveLink& link, ui::FormSettings settings, ui::PortEnumerator ports,
               int systemLanguageId, QWidget* parent)
    : QWidget(parent) {
    nonModalErrors_ = qEnvironmentVariableIntValue("SELVANE_NONMODAL_ERRORS") != 0;
    setAttribute(Qt::WA_StyledBackground);
    for (auto& t : timers_) t = makeTimer(this);
    buildControls();
    form_ = std::make_unique<MainForm>(*this, link, std::move(settings), std::move(ports));
    // A wait for the link on this thread keeps the window responsive.
    link.flags().setInterfaceThread(std::this_thread::get_id(), [this] { processEvents(); });
    wireEvents();
    guarded(*this, [&] { form_->FormCreate(systemLanguageId); });
}

TForm1::~TForm1() {
    destroyForm();
    for (QTimer* t : timers_) t->stop();
}

void TForm1::destroyForm() {
    if (destroyed_ || !form_) return;
    destroyed_ = true;
    run(&MainForm::FormDestroy);
}

void TForm1::run(Handler handler) {
    guarded(*this, [&] { (form_.get()->*handler)(); });
}

// ------------------------------------------------------------------ building

void TForm1::buildControls() {
    for (int i = 0; i < ui::controlCount; ++i) {
        const auto c = static_cast<Control>(i);
        const ui::ControlInfo& info = ui::controlInfo(c);
        if (info.kind == ControlKind::Form) {
            widgets_[index(c)] = this;
            setObjectName(QString::fromLatin1(info.name));
            setWindowTitle(qs(info.text));
            kept_[index(c)].text = info.text;
            continue;
        }
        QWidget* parent = widgets_[index(info.parent)];
        if (parent == nullptr)
            throw std::logic_error(std::string("control listed before its parent: ") + info.name);
        QWidget* w = createWidget(c, parent);
        w->setObjectName(QString::fromLatin1(info.name));
        w->setProperty("role", QString::fromLatin1(roleOf(c, info)));
        widgets_[index(c)] = w;
        if (info.kind == ControlKind::ComboEdit) {
            kept_[index(c)].items = designItems(c);
            setItems(c, kept_[index(c)].items);
        } else {
            setText(c, info.text);
        }
        w->setGeometry(info.design.x, info.design.y, info.design.width, info.design.height);
        w->setVisible(info.shownAtStart);
    }
}

QWidget* TForm1::createWidget(Control c, QWidget* parent) {
    switch (ui::controlInfo(c).kind) {
        case ControlKind::Form: break;
        case ControlKind::Panel: {
            auto* frame = new QFrame(parent);
            frame->setFrameShape(QFrame::NoFrame);
            return frame;
        }
        case ControlKind::Button: {
            const Glyph g = glyphFor(c);
            QPushButton* b =
                g == Glyph::None ? new QPushButton(parent) : new GlyphButton(g, parent);
            b->setAutoDefault(false);
            if (g == Glyph::None) b->setCursor(Qt::PointingHandCursor);
            return b;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(labelAlignment(c));
            return label;
        }
        case ControlKind::Text: {
            auto* text = new QLabel(parent);
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont font(style::monospaceFamily());
            font.setStyleHint(QFont::Monospace);
            font.setPointSizeF(8.5);
            // The information block lines its values up; the header line reads as text.
            if (c == C::Text_info) text->setFont(font);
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
        case ControlKind::Image: return new PictureWidget(pictureFor(c), parent);
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(ui::controlInfo(c).design.height >= 16);
            return bar;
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

void TForm1::wireEvents() {
    const std::pair<Control, Handler> clicks[] = {
        {C::Button_home, &MainForm::Button_homeClick},
        {C::Button_back, &MainForm::Button_backClick},
        {C::Button_setup, &MainForm::Button_setupClick},
        {C::Button_schedule, &MainForm::Button_scheduleClick},
        {C::Button_Fw, &MainForm::Button_FwClick},
        {C::Button_details, &MainForm::Button_detailsClick},
        {C::Button_normal, &MainForm::Button_normalClick},
        {C::Button_normal_2, &MainForm::Button_normalClick},
        {C::Button_advanced, &MainForm::Button_advancedClick},
        {C::Button_advanced_2, &MainForm::Button_advancedClick},
        {C::Button_extended, &MainForm::Button_extendedClick},
        {C::Button_enterCOM, &MainForm::Button_enterCOMClick},
    };
    for (const auto& [control, handler] : clicks) {
        auto* button = static_cast<QAbstractButton*>(widget(control));
        connect(button, &QAbstractButton::clicked, this, [this, h = handler] { run(h); });
    }

    const std::pair<Control, Handler> pictureClicks[] = {
        {C::Image_logo, &MainForm::ApriSitoSelvane},
        {C::Image_flagIT, &MainForm::Image_flagITClick},
        {C::Image_flagEN, &MainForm::Image_flagENClick},
    };
    for (const auto& [control, handler] : pictureClicks) {
        auto* picture = static_cast<PictureWidget*>(widget(control));
        connect(picture, &PictureWidget::clicked, this, [this, h = handler] { run(h); });
    }

    hookPointer(C::Button_setup,
                {&MainForm::Button_setupMouseEnter, &MainForm::Button_setupMouseLeave, nullptr});
    hookPointer(C::Button_schedule, {&MainForm::Button_scheduleMouseEnter,
                                     &MainForm::Button_scheduleMouseLeave, nullptr});
    hookPointer(C::Button_Fw,
                {&MainForm::Button_FwMouseEnter, &MainForm::Button_FwMouseLeave, nullptr});
    hookPointer(C::Button_details, {&MainForm::Button_detailsMouseEnter,
                                    &MainForm::Button_detailsMouseLeave, nullptr});
    hookPointer(C::Button_reset,
                {&MainForm::Button_resetMouseEnter, &MainForm::Button_resetMouseLeave, nullptr});
    hookPointer(C::Button_reset1, {&MainForm::Button_reset1MouseEnter, nullptr, nullptr});
    hookPointer(C::Image_logo, {&MainForm::EvidenziaLink, &MainForm::NormalizzaLink, nullptr});
    hookPointer(C::ComboEdit_COMPorts, {nullptr, nullptr, &MainForm::ComboEdit_COMPortsMouseMove});

    const Handler ticks[ui::timerCount] = {&MainForm::Timer1Timer, &MainForm::Timer2Timer,
                                           &MainForm::Timer3Timer, &MainForm::Timer_HintTimer};
    for (std::size_t i = 0; i < timers_.size(); ++i)
        connect(timers_[i], &QTimer::timeout, this, [this, h = ticks[i]] { run(h); });
}

void TForm1::hookPointer(Control c, PointerHooks hooks) {
    hooks_[index(c)] = hooks;
    QWidget* w = widget(c);
    std::vector<QWidget*> watched{w};
    // An editable selector is mostly covered by its edit line: watch both.
    if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit())
        watched.push_back(box->lineEdit());
    for (QWidget* target : watched) {
        if (hooks.mouseMove) target->setMouseTracking(true);
        target->installEventFilter(this);
        hooked_.emplace_back(target, c);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const auto it = std::find_if(hooked_.begin(), hooked_.end(),
                                 [watched](const auto& entry) { return entry.first == watched; });
    if (it == hooked_.end()) return QWidget::eventFilter(watched, event);
    const PointerHooks& hooks = hooks_[index(it->second)];
    Handler handler = nullptr;
    switch (event->type()) {
        case QEvent::Enter: handler = hooks.enter; break;
        case QEvent::Leave: handler = hooks.leave; break;
        case QEvent::MouseMove: handler = hooks.mouseMove; break;
        default: break;
    }
    if (handler) run(handler);
    return false;  // the widget still gets its event
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (form_) run(&MainForm::FormResize);
}

void TForm1::closeEvent(QCloseEvent* event) {
    destroyForm();
    event->accept();
}

// --------------------------------------------------------------------- View

QComboBox* TForm1::combo(Control c) const {
    return ui::controlInfo(c).kind == ControlKind::ComboEdit ? static_cast<QComboBox*>(widget(c))
                                                             : nullptr;
}

void TForm1::restyle(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

std::string TForm1::text(Control c) const {
    switch (ui::controlInfo(c).kind) {
        case ControlKind::Form: return windowTitle().toStdString();
        case ControlKind::Edit: return static_cast<QLineEdit*>(widget(c))->text().toStdString();
        case ControlKind::ComboEdit: return combo(c)->currentText().toStdString();
        default: return kept_[index(c)].text;
    }
}

void TForm1::setText(Control c, const std::string& text) {
    kept_[index(c)].text = text;
    QWidget* w = widget(c);
    switch (ui::controlInfo(c).kind) {
        case ControlKind::Form: setWindowTitle(qs(text)); break;
        case ControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(w);
            const QString shown = qs(text);
            validatorOf(edit)->programText(shown);
            const QSignalBlocker block(edit);
            edit->setText(shown);
            break;
        }
        case ControlKind::ComboEdit: {
            const QSignalBlocker block(w);
            combo(c)->setEditText(qs(text));
            break;
        }
        case ControlKind::Label:
        case ControlKind::Text: static_cast<QLabel*>(w)->setText(shownText(text)); break;
        case ControlKind::Button:
            if (auto* glyph = qobject_cast<GlyphButton*>(w)) {
                glyph->setCaption(qs(text));
            } else {
                static_cast<QPushButton*>(w)->setText(qs(text));
            }
            break;
        default: break;  // kept only: the widget shows no text
    }
}

bool TForm1::visible(Control c) const {
    if (c == C::Form1) return formVisible_;
    return !widget(c)->isHidden();
}

void TForm1::setVisible(Control c, bool shown) {
    if (c == C::Form1) {
        formVisible_ = shown;
        QWidget::setVisible(shown);
        return;
    }
    widget(c)->setVisible(shown);
}

bool TForm1::enabled(Control c) const {
    // The control's own setting, whatever its parents are.
    return !widget(c)->testAttribute(Qt::WA_ForceDisabled);
}

void TForm1::setEnabled(Control c, bool on) { widget(c)->setEnabled(on); }

void TForm1::setReadOnly(Control c, bool readOnly) {
    kept_[index(c)].readOnly = readOnly;
    if (ui::controlInfo(c).kind != ControlKind::Edit) return;
    auto* edit = static_cast<QLineEdit*>(widget(c));
    edit->setReadOnly(readOnly);
    edit->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
    restyle(edit);
}

void TForm1::setMaxLength(Control c, int length) {
    kept_[index(c)].maxLength = length;
    if (ui::controlInfo(c).kind != ControlKind::Edit) return;
    validatorOf(widget(c))->setMaxLength(length);
}

void TForm1::setAcceptedChars(Control c, const std::string& chars) {
    kept_[index(c)].accepted = chars;
    if (ui::controlInfo(c).kind != ControlKind::Edit) return;
    validatorOf(widget(c))->setAccepted(qs(chars));
}

uint32_t TForm1::fill(Control c) const { return kept_[index(c)].fill; }

void TForm1::setFill(Control c, uint32_t argb) {
    kept_[index(c)].fill = argb;
    if (auto* circle = qobject_cast<CircleWidget*>(widget(c))) circle->setFill(argb);
}

int TForm1::itemIndex(Control c) const {
    if (QComboBox* box = combo(c)) return box->currentIndex();
    return kept_[index(c)].itemIndex;
}

void TForm1::setItemIndex(Control c, int i) {
    QComboBox* box = combo(c);
    if (box == nullptr) {
        Kept& k = kept_[index(c)];
        if (i >= 0 && i < static_cast<int>(k.items.size())) {
            k.itemIndex = i;
            k.text = k.items[static_cast<std::size_t>(i)];
        } else {
            k.itemIndex = -1;
        }
        return;
    }
    const QSignalBlocker block(box);
    if (i >= 0 && i < box->count()) {
        box->setCurrentIndex(i);
        box->setEditText(box->itemText(i));  // also when the index was i already
    } else {
        // No item selected; the shown text stays (the toolkit would clear it).
        const QString shown = box->currentText();
        box->setCurrentIndex(-1);
        box->setEditText(shown);
    }
}

std::vector<std::string> TForm1::items(Control c) const {
    QComboBox* box = combo(c);
    if (box == nullptr) return kept_[index(c)].items;
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(box->count()));
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
}

void TForm1::setItems(Control c, const std::vector<std::string>& list) {
    QComboBox* box = combo(c);
    const int count = static_cast<int>(list.size());
    if (box == nullptr) {
        Kept& k = kept_[index(c)];
        k.items = list;
        if (k.itemIndex >= count) k.itemIndex = -1;
        return;
    }
    const QSignalBlocker block(box);
    const QString shown = box->currentText();
    const int was = box->currentIndex();
    QStringList texts;
    texts.reserve(count);
    for (const std::string& s : list) texts << qs(s);
    box->clear();
    box->addItems(texts);  // the toolkit selects item 0 of a list that was empty
    box->setCurrentIndex(was < count ? was : -1);
    box->setEditText(shown);
}

bool TForm1::checked(Control c) const {
    if (auto* sw = qobject_cast<SwitchButton*>(widget(c))) return sw->isChecked();
    return kept_[index(c)].checked;
}

void TForm1::setChecked(Control c, bool on) {
    kept_[index(c)].checked = on;
    if (auto* sw = qobject_cast<SwitchButton*>(widget(c))) {
        const QSignalBlocker block(sw);
        sw->setChecked(on);
    }
}

int TForm1::value(Control c) const {
    if (auto* box = qobject_cast<QSpinBox*>(widget(c))) return box->value();
    return kept_[index(c)].value;
}

void TForm1::setValue(Control c, int v) {
    kept_[index(c)].value = v;
    QWidget* w = widget(c);
    if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        bar->setValue(std::clamp(v, bar->minimum(), bar->maximum()));
    } else if (auto* box = qobject_cast<QSpinBox*>(w)) {
        const QSignalBlocker block(box);
        box->setValue(v);
    }
}

ui::Rect TForm1::geometry(Control c) const {
    const QRect g = widget(c)->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void TForm1::setGeometry(Control c, const ui::Rect& r) {
    widget(c)->setGeometry(r.x, r.y, r.width, r.height);
}

void TForm1::setScale(Control c, double scale) {
    kept_[index(c)].scale = scale;
    if (auto* picture = qobject_cast<PictureWidget*>(widget(c))) picture->setScale(scale);
}

int TForm1::clientWidth() const { return width(); }
int TForm1::clientHeight() const { return height(); }
void TForm1::setClientSize(int w, int h) { resize(w, h); }

bool TForm1::timerEnabled(ui::TimerId t) const {
    return timers_[static_cast<std::size_t>(t)]->isActive();
}

void TForm1::setTimerEnabled(ui::TimerId t, bool on) {
    QTimer* timer = timers_[static_cast<std::size_t>(t)];
    // Switching a running timer on again does not restart its period.
    if (on && !timer->isActive()) timer->start();
    if (!on) timer->stop();
}

int TForm1::timerInterval(ui::TimerId t) const {
    return timers_[static_cast<std::size_t>(t)]->interval();
}

void TForm1::setTimerInterval(ui::TimerId t, int ms) {
    QTimer* timer = timers_[static_cast<std::size_t>(t)];
    // A new interval restarts a running timer; setting the same one changes nothing.
    if (timer->interval() != ms) timer->setInterval(ms);
}

void TForm1::processEvents() { QCoreApplication::processEvents(); }

void TForm1::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(
        this, [this, fn = std::move(fn)] { guarded(*this, fn); }, Qt::QueuedConnection);
}

void TForm1::showError(const std::string& message) {
    if (nonModalErrors_) {
        errors_.push_back(message);
        std::fprintf(stderr, "error: %s\n", message.c_str());
        return;
    }
    QMessageBox::critical(this, windowTitle(), qs(message));
}

void TForm1::openUrl(const std::string& address) {
    QDesktopServices::openUrl(QUrl::fromUserInput(qs(address)));
}

}  // namespace selvane::app
