#include "app/widget_view.h"

#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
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

#include "app/choice_dialogs.h"
#include "app/widgets.h"

namespace selvane::app {
namespace {

using ui::Control;
using ui::ControlKind;
using C = Control;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Texts of the window's design follow the old convention that "&&" stands
// for one ampersand; a label shows the ampersand, the logic keeps the text.
QString shownText(const std::string& s) {
    return qs(s).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

KeystrokeValidator* validatorOf(QWidget* edit) {
    return edit->findChild<KeystrokeValidator*>(QString(), Qt::FindDirectChildrenOnly);
}

void restyle(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

std::optional<std::string> runFileDialog(QWidget& parent, const ui::FileDialog& d, bool save) {
    QFileDialog dialog(&parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(d.filter));
    if (!d.folder.empty()) dialog.setDirectory(qs(d.folder));
    if (!d.defaultExtension.empty()) dialog.setDefaultSuffix(qs(d.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

QTimer* makeTimer(QObject* parent) {
    auto* t = new QTimer(parent);
    t->setTimerType(Qt::PreciseTimer);
    t->setInterval(1000);  // the toolkit's default until the logic sets its own
    return t;
}

}  // namespace

void runGuarded(ui::View& view, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        view.showError(e.what());
    } catch (...) {
        view.showError("");
    }
}

QStringList nameFilters(const std::string& filter) {
    QStringList out;
    for (const ui::FileFilter& f : ui::parseFileFilter(filter)) {
        QStringList patterns;
        for (const std::string& p : f.patterns)
            patterns << (p == "*.*" ? QStringLiteral("*") : qs(p));
        const QString description = qs(f.description);
        const QString shown = QStringLiteral("(") + qs(f.patterns.front()) + QStringLiteral(")");
        // "Firmware files: (*.bin)" names its pattern already.
        if (f.patterns.size() == 1 && description.endsWith(shown) && patterns.front() != "*") {
            out << description;
        } else {
            out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QStringLiteral(")");
        }
    }
    return out;
}

WidgetView::WidgetView(QWidget& window) : window_(window) {
    nonModalErrors_ = qEnvironmentVariableIntValue("SELVANE_NONMODAL_ERRORS") != 0;
    for (auto& t : timers_) t = makeTimer(&window_);
    // Until the logic says otherwise, each control is as the design has it.
    for (int i = 0; i < ui::controlCount; ++i) {
        const auto c = static_cast<Control>(i);
        const ui::ControlInfo& info = ui::controlInfo(c);
        Kept& k = kept_[index(c)];
        k.visible = info.shownAtStart;
        k.geometry = info.design;
        if (info.kind == ControlKind::ComboEdit) {
            k.items = ui::designItems(c);
        } else {
            k.text = info.text;
        }
    }
}

void WidgetView::ensureBuilt(Control c) {
    const Control group = ui::buildGroupOf(c);
    if (widget(group) != nullptr || !build_) return;
    if (group != C::Form1) ensureBuilt(ui::controlInfo(group).parent);
    build_(group);
    // A panel of the group the logic showed meanwhile is built with it.
    for (int i = 0; i < ui::controlCount; ++i) {
        const auto inner = static_cast<Control>(i);
        if (inner != group && ui::builtWhenShown(inner) && kept_[index(inner)].visible &&
            ui::buildGroupOf(ui::controlInfo(inner).parent) == group)
            ensureBuilt(inner);
    }
}

void WidgetView::attach(Control c, QWidget* w) {
    widgets_[index(c)] = w;
    const Kept& k = kept_[index(c)];
    const ControlKind kind = ui::controlInfo(c).kind;
    if (kind == ControlKind::ComboEdit || kind == ControlKind::List) {
        showItems(c);
    } else {
        showText(c);
    }
    w->setGeometry(k.geometry.x, k.geometry.y, k.geometry.width, k.geometry.height);
    if (!k.enabled) w->setEnabled(false);
    if (k.readOnly) showReadOnly(c);
    if (kind == ControlKind::Edit) {
        validatorOf(w)->setMaxLength(k.maxLength);
        validatorOf(w)->setAccepted(qs(k.accepted));
    }
    if (k.fillSet) showFill(c);
    if (k.checked) showChecked(c);
    if (k.value != 0) setValue(c, k.value);
    if (k.scale != 1.0) setScale(c, k.scale);
    w->setVisible(k.visible);
}

void WidgetView::showItems(Control c) {
    const Kept& k = kept_[index(c)];
    QStringList texts;
    texts.reserve(static_cast<int>(k.items.size()));
    for (const std::string& s : k.items) texts << qs(s);
    if (QListWidget* rows = list(c)) {
        const QSignalBlocker block(rows);
        rows->addItems(texts);
        rows->setCurrentRow(k.itemIndex);
        return;
    }
    QComboBox* box = combo(c);
    const QSignalBlocker block(box);
    box->addItems(texts);
    applyItemDetails(c);
    box->setCurrentIndex(k.itemIndex);
    box->setEditText(qs(k.text));
}

QComboBox* WidgetView::combo(Control c) const {
    return ui::controlInfo(c).kind == ControlKind::ComboEdit ? static_cast<QComboBox*>(widget(c))
                                                             : nullptr;
}

std::string WidgetView::text(Control c) const {
    if (widget(c) == nullptr) return kept_[index(c)].text;
    switch (ui::controlInfo(c).kind) {
        case ControlKind::Form: return window_.windowTitle().toStdString();
        case ControlKind::Edit: return static_cast<QLineEdit*>(widget(c))->text().toStdString();
        case ControlKind::ComboEdit: return combo(c)->currentText().toStdString();
        default: return kept_[index(c)].text;
    }
}

void WidgetView::setText(Control c, const std::string& text) {
    kept_[index(c)].text = text;
    if (widget(c) != nullptr) showText(c);
}

void WidgetView::showText(Control c) {
    const std::string& text = kept_[index(c)].text;
    QWidget* w = widget(c);
    switch (ui::controlInfo(c).kind) {
        case ControlKind::Form: window_.setWindowTitle(qs(text)); break;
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
        case ControlKind::Text:
            if (auto* list = qobject_cast<QPlainTextEdit*>(w)) {
                list->setPlainText(qs(text));
            } else if (auto* eliding = qobject_cast<ElidingLabel*>(w)) {
                eliding->setFullText(shownText(text));
            } else {
                static_cast<QLabel*>(w)->setText(shownText(text));
            }
            break;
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

bool WidgetView::visible(Control c) const {
    if (c == C::Form1) return formVisible_;
    if (widget(c) == nullptr) return kept_[index(c)].visible;
    return !widget(c)->isHidden();
}

void WidgetView::setVisible(Control c, bool shown) {
    if (c == C::Form1) {
        formVisible_ = shown;
        window_.setVisible(shown);
        return;
    }
    // A page is built hidden and then shown whole, its layouts in place.
    if (shown && ui::builtWhenShown(c)) ensureBuilt(c);
    kept_[index(c)].visible = shown;
    if (QWidget* w = widget(c)) w->setVisible(shown);
}

bool WidgetView::enabled(Control c) const {
    if (widget(c) == nullptr) return kept_[index(c)].enabled;
    // The control's own setting, whatever its parents are.
    return !widget(c)->testAttribute(Qt::WA_ForceDisabled);
}

void WidgetView::setEnabled(Control c, bool on) {
    kept_[index(c)].enabled = on;
    if (QWidget* w = widget(c)) w->setEnabled(on);
}

void WidgetView::setReadOnly(Control c, bool readOnly) {
    kept_[index(c)].readOnly = readOnly;
    if (widget(c) == nullptr) return;
    showReadOnly(c);
    if (ui::controlInfo(c).kind == ControlKind::Edit) restyle(widget(c));
}

void WidgetView::showReadOnly(Control c) {
    const bool readOnly = kept_[index(c)].readOnly;
    if (QComboBox* box = combo(c)) {
        // A selector whose edit line is read-only still takes its items
        // from the list and the arrow keys.
        if (box->lineEdit() != nullptr) box->lineEdit()->setReadOnly(readOnly);
        return;
    }
    if (ui::controlInfo(c).kind != ControlKind::Edit) return;
    auto* edit = static_cast<QLineEdit*>(widget(c));
    edit->setReadOnly(readOnly);
    edit->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
}

void WidgetView::setMaxLength(Control c, int length) {
    kept_[index(c)].maxLength = length;
    if (ui::controlInfo(c).kind != ControlKind::Edit || widget(c) == nullptr) return;
    validatorOf(widget(c))->setMaxLength(length);
}

void WidgetView::setAcceptedChars(Control c, const std::string& chars) {
    kept_[index(c)].accepted = chars;
    if (ui::controlInfo(c).kind != ControlKind::Edit || widget(c) == nullptr) return;
    validatorOf(widget(c))->setAccepted(qs(chars));
}

uint32_t WidgetView::fill(Control c) const { return kept_[index(c)].fill; }

void WidgetView::setFill(Control c, uint32_t argb) {
    kept_[index(c)].fill = argb;
    kept_[index(c)].fillSet = true;
    if (widget(c) != nullptr) showFill(c);
}

void WidgetView::showFill(Control c) {
    const uint32_t argb = kept_[index(c)].fill;
    if (auto* circle = qobject_cast<CircleWidget*>(widget(c))) {
        circle->setFill(argb);
    } else if (auto* label = qobject_cast<QLabel*>(widget(c))) {
        // A text's fill is the colour of its letters: in the label's own
        // style sheet, which the window's style sheet does not override.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
        label->setPalette(palette);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name()));
    }
}

QListWidget* WidgetView::list(Control c) const {
    return ui::controlInfo(c).kind == ControlKind::List ? static_cast<QListWidget*>(widget(c))
                                                        : nullptr;
}

int WidgetView::itemIndex(Control c) const {
    if (QComboBox* box = combo(c)) return box->currentIndex();
    if (QListWidget* rows = list(c)) return rows->currentRow();
    return kept_[index(c)].itemIndex;
}

void WidgetView::setItemIndex(Control c, int i) {
    if (QListWidget* rows = list(c)) {
        const QSignalBlocker block(rows);
        const bool valid = i >= 0 && i < rows->count();
        rows->setCurrentRow(valid ? i : -1);
        if (valid) kept_[index(c)].text = rows->item(i)->text().toStdString();
        return;
    }
    QComboBox* box = combo(c);
    if (box == nullptr) {
        // Also a selector or list not built yet: as its widget would.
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

std::vector<std::string> WidgetView::items(Control c) const {
    if (QListWidget* rows = list(c)) {
        std::vector<std::string> out;
        for (int i = 0; i < rows->count(); ++i) out.push_back(rows->item(i)->text().toStdString());
        return out;
    }
    QComboBox* box = combo(c);
    if (box == nullptr) return kept_[index(c)].items;
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(box->count()));
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
}

void WidgetView::setItems(Control c, const std::vector<std::string>& list) {
    const int count = static_cast<int>(list.size());
    if (QListWidget* rows = this->list(c)) {
        // The index is kept while in range, as a selector's; rows added at
        // the end of the same ones (a list that grows as its items are found)
        // leave the rows shown alone.
        const QSignalBlocker block(rows);
        const int was = rows->currentRow();
        bool grows = rows->count() <= count;
        for (int i = 0; grows && i < rows->count(); ++i)
            grows = rows->item(i)->text() == qs(list[static_cast<std::size_t>(i)]);
        if (!grows) rows->clear();
        for (int i = rows->count(); i < count; ++i)
            rows->addItem(qs(list[static_cast<std::size_t>(i)]));
        rows->setCurrentRow(was < count ? was : -1);
        return;
    }
    QComboBox* box = combo(c);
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
    // The same items again (the port list at every pointer move) change
    // nothing: the index is in range and the text stays.
    bool same = box->count() == count;
    for (int i = 0; same && i < count; ++i) same = box->itemText(i) == texts[i];
    if (same) return;
    box->clear();
    box->addItems(texts);  // the toolkit selects item 0 of a list that was empty
    applyItemDetails(c);
    box->setCurrentIndex(was < count ? was : -1);
    box->setEditText(shown);
}

std::vector<std::string> WidgetView::itemDetails(Control c) const {
    return kept_[index(c)].itemDetails;
}

void WidgetView::setItemDetails(Control c, const std::vector<std::string>& details) {
    kept_[index(c)].itemDetails = details;
    applyItemDetails(c);
}

void WidgetView::applyItemDetails(Control c) {
    QComboBox* box = combo(c);
    if (box == nullptr) return;
    // New data on the current item would put the item's text in the edit
    // line again: the text shown is kept as it is.
    const QSignalBlocker block(box);
    const QString shown = box->currentText();
    const std::vector<std::string>& details = kept_[index(c)].itemDetails;
    for (int i = 0; i < box->count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const QString detail = at < details.size() ? qs(details[at]) : QString();
        box->setItemData(i, detail, SelectorBox::detailRole);
        box->setItemData(i, detail.isEmpty() ? QVariant() : QVariant(detail), Qt::ToolTipRole);
    }
    if (box->currentText() != shown) box->setEditText(shown);
}

bool WidgetView::checked(Control c) const {
    if (auto* sw = qobject_cast<SwitchButton*>(widget(c))) return sw->isChecked();
    return kept_[index(c)].checked;
}

void WidgetView::setChecked(Control c, bool on) {
    kept_[index(c)].checked = on;
    if (widget(c) != nullptr) showChecked(c);
}

void WidgetView::showChecked(Control c) {
    const bool on = kept_[index(c)].checked;
    QWidget* w = widget(c);
    if (auto* sw = qobject_cast<SwitchButton*>(w)) {
        const QSignalBlocker block(sw);
        sw->setChecked(on);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        // A push button held down by the logic (a toggle's pressed state)
        // keeps the pressed look after the mouse is released.
        if (button->property("latched").toBool() != on) {
            button->setProperty("latched", on);
            restyle(button);
        }
    }
}

int WidgetView::value(Control c) const {
    if (auto* box = qobject_cast<QSpinBox*>(widget(c))) return box->value();
    return kept_[index(c)].value;
}

void WidgetView::setValue(Control c, int v) {
    kept_[index(c)].value = v;
    QWidget* w = widget(c);
    if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        bar->setValue(std::clamp(v, bar->minimum(), bar->maximum()));
    } else if (auto* box = qobject_cast<QSpinBox*>(w)) {
        const QSignalBlocker block(box);
        box->setValue(v);
    }
}

ui::Rect WidgetView::geometry(Control c) const {
    if (widget(c) == nullptr) return kept_[index(c)].geometry;
    const QRect g = widget(c)->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void WidgetView::setGeometry(Control c, const ui::Rect& r) {
    kept_[index(c)].geometry = r;
    if (QWidget* w = widget(c)) w->setGeometry(r.x, r.y, r.width, r.height);
}

void WidgetView::setScale(Control c, double scale) {
    kept_[index(c)].scale = scale;
    if (auto* picture = qobject_cast<PictureWidget*>(widget(c))) picture->setScale(scale);
}

int WidgetView::clientWidth() const { return window_.width(); }
int WidgetView::clientHeight() const { return window_.height(); }
void WidgetView::setClientSize(int w, int h) { window_.resize(w, h); }

bool WidgetView::timerEnabled(ui::TimerId t) const {
    return timers_[static_cast<std::size_t>(t)]->isActive();
}

void WidgetView::setTimerEnabled(ui::TimerId t, bool on) {
    QTimer* timer = timers_[static_cast<std::size_t>(t)];
    // Switching a running timer on again does not restart its period.
    if (on && !timer->isActive()) timer->start();
    if (!on) timer->stop();
}

int WidgetView::timerInterval(ui::TimerId t) const {
    return timers_[static_cast<std::size_t>(t)]->interval();
}

void WidgetView::setTimerInterval(ui::TimerId t, int ms) {
    QTimer* timer = timers_[static_cast<std::size_t>(t)];
    // A new interval restarts a running timer; setting the same one changes nothing.
    if (timer->interval() != ms) timer->setInterval(ms);
}

void WidgetView::processEvents() { QCoreApplication::processEvents(); }

void WidgetView::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(
        &window_, [this, fn = std::move(fn)] { runGuarded(*this, fn); }, Qt::QueuedConnection);
}

void WidgetView::showError(const std::string& message) {
    if (nonModalErrors_) {
        errors_.push_back(message);
        std::fprintf(stderr, "error: %s\n", message.c_str());
        return;
    }
    QMessageBox::critical(&window_, window_.windowTitle(), qs(message));
}

void WidgetView::showInformation(const std::string& message) {
    if (nonModalErrors_) {
        informations_.push_back(message);
        std::fprintf(stderr, "information: %s\n", message.c_str());
        return;
    }
    QMessageBox::information(&window_, window_.windowTitle(), qs(message));
}

bool WidgetView::openUrl(const std::string& address) {
    return QDesktopServices::openUrl(QUrl::fromUserInput(qs(address)));
}

std::optional<std::string> WidgetView::chooseOpenFile(const ui::FileDialog& dialog) {
    return runFileDialog(window_, dialog, false);
}

std::optional<std::string> WidgetView::chooseSaveFile(const ui::FileDialog& dialog) {
    return runFileDialog(window_, dialog, true);
}

bool WidgetView::confirm(const std::string& question) {
    return QMessageBox::question(&window_, window_.windowTitle(), qs(question),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<int> WidgetView::chooseFromList(const ui::ListChoice& choice) {
    return runListDialog(&window_, choice);
}

bool WidgetView::confirmChanges(const ui::ChangeConfirmation& changes) {
    return runChangeDialog(&window_, changes);
}

}  // namespace selvane::app
