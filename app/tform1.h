#pragma once
// The program's window. It builds one widget per control of the control
// table, implements the View through which the window logic drives them, and
// forwards the widgets' events to the logic's handlers. It makes no decision
// of its own: every slot calls exactly one handler of MainForm.
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "form/main_form.h"
#include "ui/view.h"

class QComboBox;
class QTimer;

namespace selvane::app {

class TForm1 : public QWidget, public ui::View {
    Q_OBJECT
public:
    using Handler = void (ui::MainForm::*)();

    // Builds every control, wires the events and runs the logic's FormCreate
    // with the given system language identifier.
    TForm1(drive::DriveLink& link, ui::FormSettings settings, ui::PortEnumerator ports,
           int systemLanguageId, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    ui::MainForm& form() { return *form_; }
    QWidget* widget(ui::Control c) const { return widgets_[index(c)]; }

    // Runs one handler of the window logic under the standard exception
    // display: a std::exception shows its message, anything else an empty one.
    void run(Handler handler);

    // With SELVANE_NONMODAL_ERRORS=1 in the environment the error display
    // does not block: it records the message here (and on stderr) instead.
    const std::vector<std::string>& recordedErrors() const { return errors_; }

    // View. The widgets hold what the user can change (edit texts, selector
    // index and text, switch state, number box); the rest is kept beside them.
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
    void openUrl(const std::string& address) override;

    // QWidget's own members of the same names stay reachable.
    using QWidget::geometry;
    using QWidget::setEnabled;
    using QWidget::setGeometry;
    using QWidget::setVisible;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the View keeps for a control beside its widget.
    struct Kept {
        std::string text;
        bool checked = false;
        int value = 0;
        std::vector<std::string> items;
        int itemIndex = -1;
        uint32_t fill = ui::colour::white;
        double scale = 1.0;
        bool readOnly = false;
        int maxLength = 0;
        std::string accepted;
    };
    // Pointer events forwarded to the logic, by control.
    struct PointerHooks {
        Handler enter = nullptr;
        Handler leave = nullptr;
        Handler mouseMove = nullptr;
    };

    static std::size_t index(ui::Control c) { return static_cast<std::size_t>(c); }
    void buildControls();
    QWidget* createWidget(ui::Control c, QWidget* parent);
    void wireEvents();
    void hookPointer(ui::Control c, PointerHooks hooks);
    void destroyForm();
    QComboBox* combo(ui::Control c) const;
    void restyle(QWidget* w);

    std::array<QWidget*, ui::controlCount> widgets_{};
    std::array<Kept, ui::controlCount> kept_{};
    std::array<PointerHooks, ui::controlCount> hooks_{};
    std::vector<std::pair<QObject*, ui::Control>> hooked_;
    std::array<QTimer*, ui::timerCount> timers_{};
    std::unique_ptr<ui::MainForm> form_;
    std::vector<std::string> errors_;
    bool nonModalErrors_ = false;
    bool formVisible_ = true;
    bool destroyed_ = false;
};

}  // namespace selvane::app
