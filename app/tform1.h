#pragma once
// The program's window. It builds one widget per control of the control
// table, owns the View over them and the window logic, and connects the
// widgets' events to the handlers the logic lists in its bindings. It makes
// no decision of its own: every slot runs exactly one handler.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/widget_view.h"
#include "form/main_form.h"

namespace selvane::app {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the controls shown with the window (the header, the connection
    // page, the status line), wires their events and runs the logic's
    // FormCreate with the given system language identifier. Every other
    // page is built when it is first shown; the system's serial ports are
    // listed once the window has been painted (the logic's FormShown).
    TForm1(drive::DriveLink& link, form::FormSettings settings, form::PortEnumerator ports,
           int systemLanguageId, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    form::MainForm& form() { return *form_; }
    WidgetView& view() { return view_; }
    // The widget of the control; a page not shown yet is built for it
    // (hidden, as the logic left it).
    QWidget* widget(ui::Control c);

    // Runs one handler of the window logic under the standard exception
    // display: a std::exception shows its message, anything else an empty one.
    void run(const std::function<void()>& handler);

    const std::vector<std::string>& recordedErrors() const { return view_.recordedErrors(); }

    // Makes the window fit a screen whose available area is `available`
    // with the window's frame around it: on a screen too small for the
    // design size the window may become as small as the compact layout
    // allows (form/window_layout.h), and is made so.
    void fitToScreen(QSize available, QMargins frame);
    // Whether the window follows its screen as it is shown (on by default;
    // the screenshots are taken at the design size whatever the screen).
    void setFollowsScreen(bool follows) { followsScreen_ = follows; }

protected:
    // Once shown, and whenever the window moves to another screen, it fits
    // that screen (the frame is known once the window is decorated).
    void showEvent(QShowEvent* event) override;
    // After the first paint the logic's FormShown runs (queued).
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter (or Return) that no control took: the focused button acts as if
    // clicked (a button that acts on the press, as STOP does, is pressed; the
    // held jog buttons do not jog from the keyboard).
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Backtab move the focus in reading order over the controls
    // shown: the header first, then the page line by line.
    bool focusNextPrevChild(bool next) override;

private:
    // Pointer events forwarded to the logic, by control.
    struct PointerHooks {
        form::Handler enter;
        form::Handler leave;
        form::Handler mouseMove;
        form::Handler mouseDown;
        form::Handler mouseUp;
        // Edit fields: the Enter key going down and up, the focus leaving.
        form::Handler enterKeyDown;
        form::Handler enterKeyUp;
        form::Handler exit;
        bool click = false;  // the control has a click handler
    };

    static std::size_t index(ui::Control c) { return static_cast<std::size_t>(c); }
    // Builds the widgets of one group (ui::buildGroupOf) in table order, each
    // given what the logic set on its control so far, and wires their events.
    void buildGroup(ui::Control group);
    // Puts a group built after the window in the stacking order of the
    // control table among its siblings.
    void keepTableStacking(ui::Control group);
    QWidget* createWidget(ui::Control c, QWidget* parent);
    void wireGroup(ui::Control group);
    void wireBinding(const form::ControlBinding& binding);
    void hookPointer(ui::Control c);
    void destroyForm();
    void fitToCurrentScreen();
    // The controls that take the focus now, in reading order.
    std::vector<QWidget*> focusChain() const;

    WidgetView view_;
    std::array<PointerHooks, ui::controlCount> hooks_{};
    std::vector<std::pair<QObject*, ui::Control>> hooked_;
    std::unique_ptr<form::MainForm> form_;
    bool destroyed_ = false;
    bool firstPaintDone_ = false;
    bool followsScreen_ = true;
};

}  // namespace selvane::app
