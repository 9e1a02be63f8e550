#pragma once
// The View over the window's real widgets. The window (TForm1) creates one
// widget per control and hands each to this object, which the window owns;
// the window logic then reads and changes the controls only through it.
// The widgets hold what the user can change (edit texts, selector index and
// text, switch state, number box); the rest is kept beside them.
//
// The widgets of a page come into being when the page is first shown
// (ui::buildGroupOf). Until then the View keeps everything the logic sets on
// the page's controls and answers from it as the widgets would; the widgets,
// once built, are given all of it (attach).
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ui/view.h"

class QComboBox;
class QListWidget;
class QTimer;
class QWidget;

namespace selvane::app {

// Runs fn under the application's standard exception display: a
// std::exception shows its message, anything else an empty one.
void runGuarded(ui::View& view, const std::function<void()>& fn);

// A filter text ("Text|*.ext|All files|*.*") as the toolkit's file chooser
// takes it: one "Text (*.ext)" entry per pair. "*.*" stands for every file,
// also one without a dot in its name.
QStringList nameFilters(const std::string& filter);

class WidgetView : public ui::View {
public:
    // window is Form1: its client size, title and visibility are the form's.
    explicit WidgetView(QWidget& window);

    // Builds the widgets of one group (ui::buildGroupOf) and attaches each.
    void setBuilder(std::function<void(ui::Control group)> build) { build_ = std::move(build); }
    // The window's own widget (Form1).
    void adopt(ui::Control c, QWidget* widget) { widgets_[index(c)] = widget; }
    // A widget just built for c takes what the logic set on c so far: text,
    // items, visibility, geometry, input rules and the rest.
    void attach(ui::Control c, QWidget* widget);
    // The widget of c, or nullptr while its page was never shown.
    QWidget* widget(ui::Control c) const { return widgets_[index(c)]; }
    // Builds the group of c (and the groups holding it) if not built yet.
    void ensureBuilt(ui::Control c);
    QTimer* timer(ui::TimerId t) const { return timers_[static_cast<std::size_t>(t)]; }

    // With SELVANE_NONMODAL_ERRORS=1 in the environment the error display
    // does not block: it records the message here (and on stderr) instead.
    const std::vector<std::string>& recordedErrors() const { return errors_; }
    const std::vector<std::string>& recordedInformations() const { return informations_; }

    std::string text(ui::Control c) const override;
    void setText(ui::Control c, const std::string& text) override;
    bool visible(ui::Control c) const override;
    void setVisible(ui::Control c, bool shown) override;
    bool enabled(ui::Control c) const override;
    void setEnabled(ui::Control c, bool on) override;
    void setReadOnly(ui::Control c, bool readOnly) override;
    void setMaxLength(ui::Control c, int length) override;
    void setAcceptedChars(ui::Control c, const std::string& chars) override;
    uint32_t fill(ui::Control c) const override;
    void setFill(ui::Control c, uint32_t argb) override;
    int itemIndex(ui::Control c) const override;
    void setItemIndex(ui::Control c, int index) override;
    std::vector<std::string> items(ui::Control c) const override;
    void setItems(ui::Control c, const std::vector<std::string>& items) override;
    std::vector<std::string> itemDetails(ui::Control c) const override;
    void setItemDetails(ui::Control c, const std::vector<std::string>& details) override;
    bool checked(ui::Control c) const override;
    void setChecked(ui::Control c, bool on) override;
    int value(ui::Control c) const override;
    void setValue(ui::Control c, int value) override;
    ui::Rect geometry(ui::Control c) const override;
    void setGeometry(ui::Control c, const ui::Rect& r) override;
    void setScale(ui::Control c, double scale) override;
    int clientWidth() const override;
    int clientHeight() const override;
    void setClientSize(int width, int height) override;
    bool timerEnabled(ui::TimerId t) const override;
    void setTimerEnabled(ui::TimerId t, bool on) override;
    int timerInterval(ui::TimerId t) const override;
    void setTimerInterval(ui::TimerId t, int ms) override;
    void processEvents() override;
    void post(std::function<void()> fn) override;
    void showError(const std::string& message) override;
    void showInformation(const std::string& message) override;
    bool openUrl(const std::string& address) override;
    std::optional<std::string> chooseOpenFile(const ui::FileDialog& dialog) override;
    std::optional<std::string> chooseSaveFile(const ui::FileDialog& dialog) override;
    bool confirm(const std::string& question) override;
    std::optional<int> chooseFromList(const ui::ListChoice& choice) override;
    bool confirmChanges(const ui::ChangeConfirmation& changes) override;

private:
    // What the View keeps for a control beside its widget.
    struct Kept {
        std::string text;
        bool visible = true;
        bool enabled = true;
        ui::Rect geometry;
        bool fillSet = false;  // the logic gave a fill (else the widget's own look)
        bool checked = false;
        int value = 0;
        std::vector<std::string> items;
        std::vector<std::string> itemDetails;
        int itemIndex = -1;
        uint32_t fill = ui::colour::white;
        double scale = 1.0;
        bool readOnly = false;
        int maxLength = 0;
        std::string accepted;
    };

    static std::size_t index(ui::Control c) { return static_cast<std::size_t>(c); }
    // Shows the kept text, fill, read-only setting on the built widget.
    void showText(ui::Control c);
    void showFill(ui::Control c);
    void showReadOnly(ui::Control c);
    void showChecked(ui::Control c);
    // The kept items, details and index on a selector or list just built.
    void showItems(ui::Control c);
    QComboBox* combo(ui::Control c) const;
    QListWidget* list(ui::Control c) const;
    // Puts the kept details on the selector's items.
    void applyItemDetails(ui::Control c);

    QWidget& window_;
    std::function<void(ui::Control)> build_;
    std::array<QWidget*, ui::controlCount> widgets_{};
    std::array<Kept, ui::controlCount> kept_{};
    std::array<QTimer*, ui::timerCount> timers_{};
    std::vector<std::string> errors_;
    std::vector<std::string> informations_;
    bool nonModalErrors_ = false;
    bool formVisible_ = true;
};

}  // namespace selvane::app
