// Every page of the real window (offscreen) at three sizes and in both
// languages: each control shown lies inside the window and inside its panel,
// no two controls shown overlap unless they are meant to, and each text fits
// its control by the font's metrics.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/tform1.h"
#include "app/widgets.h"
#include "form/link_texts.h"
#include "form/main_form.h"
#include "sim/simulated_drive.h"

namespace selvane::app {
namespace {

using namespace std::chrono_literals;
using ui::Control;

// Controls that stand over others on purpose: a caption over its button or
// indicator, the result text over the progress bar, the status line over the
// foot of the pages (which keep that place free).
const std::set<std::pair<Control, Control>> kDesignedOverlaps = {
    {Control::Button_emergency, Control::LabelEmer},
};

// How far content keeps from the window's left and right sides.
constexpr int kEdge = 4;

bool designedOverlap(Control a, Control b) {
    return kDesignedOverlaps.contains({a, b}) || kDesignedOverlaps.contains({b, a});
}

std::string name(Control c) { return ui::controlInfo(c).name; }

// The width a control offers its text, and how many lines a wrapping label
// has room for; room -1: the control shows no text of its own.
struct Room {
    int width = -1;
    int lines = 1;
};

Room roomOf(QWidget* w) {
    Room room;
    if (qobject_cast<ElidingLabel*>(w) != nullptr) return room;  // shortens by design
    if (auto* label = qobject_cast<QLabel*>(w)) {
        room.width = label->contentsRect().width();
        if (label->wordWrap())
            room.lines = label->contentsRect().height() / label->fontMetrics().lineSpacing();
    } else if (qobject_cast<GlyphButton*>(w) != nullptr) {
        // A round tool button shows a glyph; its text is a tooltip.
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        room.width =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = true;
        option.frame = true;
        // The edit line keeps 2 px free on each side of its text.
        room.width =
            box->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
                .width() -
            4;
    }
    return room;
}

QString shownText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText();
    return {};
}

class WindowGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(drive_.start(&error)) << error;
        form::FormSettings settings;
        settings.pinnedPort = drive_.portPath();
        window_ = std::make_unique<TForm1>(
            connection_.link, settings, [] { return std::vector<std::string>{}; }, 1033);
        window_->show();
    }

    // Every rule broken by the controls shown now, one line each.
    std::vector<std::string> faults() const {
        std::vector<std::string> found;
        const QRect inWindow(0, 0, window_->width(), window_->height());
        std::vector<Control> shown;
        for (int i = 0; i < ui::controlCount; ++i) {
            const auto c = static_cast<Control>(i);
            QWidget* w = window_->widget(c);
            if (c == Control::Form1 || w == nullptr || !w->isVisibleTo(window_.get())) continue;
            shown.push_back(c);
            const QRect atWindow(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
            if (!inWindow.contains(atWindow)) found.push_back(name(c) + " leaves the window");
            // Content keeps clear of the window's sides (the pages span them).
            const bool page = ui::controlInfo(c).parent == Control::Form1 &&
                              ui::controlInfo(c).kind == ui::ControlKind::Panel;
            if (!page && (atWindow.left() < kEdge || atWindow.right() >= window_->width() - kEdge))
                found.push_back(name(c) + " touches the window's side");
            QWidget* parent = w->parentWidget();
            if (parent != window_.get() &&
                !QRect(QPoint(0, 0), parent->size()).contains(w->geometry()))
                found.push_back(name(c) + " leaves " + parent->objectName().toStdString());
            const Room room = roomOf(w);
            const QString text = shownText(w);
            if (room.width < 0 || text.isEmpty()) continue;
            const QFontMetrics metrics(w->font());
            if (room.lines > 1) {
                const QRect wrapped =
                    metrics.boundingRect(QRect(0, 0, room.width, 10000), Qt::TextWordWrap, text);
                if (wrapped.width() > room.width ||
                    wrapped.height() > room.lines * metrics.lineSpacing())
                    found.push_back(name(c) + " cuts \"" + text.toStdString() + "\"");
            } else if (metrics.horizontalAdvance(text) > room.width) {
                found.push_back(name(c) + " cuts \"" + text.toStdString() + "\" (" +
                                std::to_string(metrics.horizontalAdvance(text)) + " > " +
                                std::to_string(room.width) + ")");
            }
        }
        // In window coordinates, whatever their parents: a box and the
        // controls inside it do not count, nor the status line over a page.
        const auto place = [this](QWidget* w) {
            return QRect(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
        };
        for (std::size_t i = 0; i < shown.size(); ++i) {
            QWidget* a = window_->widget(shown[i]);
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                QWidget* b = window_->widget(shown[j]);
                if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
                if (!place(a).intersects(place(b))) continue;
                if (designedOverlap(shown[i], shown[j])) continue;
                const bool statusLineOverPage =
                    (shown[i] == Control::Label_linkStatus ||
                     shown[j] == Control::Label_linkStatus) &&
                    (ui::controlInfo(shown[i]).parent == Control::Form1 &&
                     ui::controlInfo(shown[j]).parent == Control::Form1) &&
                    (ui::controlInfo(shown[i]).kind == ui::ControlKind::Panel ||
                     ui::controlInfo(shown[j]).kind == ui::ControlKind::Panel);
                if (statusLineOverPage) continue;
                found.push_back(name(shown[i]) + " and " + name(shown[j]) + " overlap");
            }
        }
        return found;
    }

    void goTo(int pageCode) {
        window_->run([&] {
            form::MainForm& form = window_->form();
            if (pageCode != form::page::connection &&
                form.navigation().currentPage() == form::page::connection)
                form.connectionSearch().Button_enterCOMClick();
            form.navigation().goToPage(pageCode);
        });
    }

    // A fieldbus drive: the main page shows the serial-enable switch too.
    static sim::SimOptions fieldbusDrive() {
        sim::SimOptions options;
        options.idWord = 0x3432;  // model 1, EtherCAT
        return options;
    }

    sim::SimulatedDrive drive_{fieldbusDrive()};
    DriveConnection connection_;
    std::unique_ptr<TForm1> window_;
};

TEST_F(WindowGeometry, EveryPageAtEverySizeAndLanguageFitsWithoutOverlaps) {
    const int pages[] = {form::page::connection,    form::page::main,          form::page::setup,
                         form::page::advancedSetup, form::page::extendedSetup, form::page::details,
                         form::page::schedule,      form::page::firmware};
    const QSize sizes[] = {{800, 480}, {1024, 768}, {1366, 900}};
    for (int pageCode : pages) {
        goTo(pageCode);
        ASSERT_EQ(window_->form().navigation().currentPage(), pageCode);
        for (const QSize& size : sizes) {
            window_->resize(size);
            ASSERT_TRUE(waitUntil([&] { return window_->size() == size; }, 2s));
            for (bool italian : {false, true}) {
                window_->run([&] {
                    if (italian)
                        window_->form().languages().Image_flagITClick();
                    else
                        window_->form().languages().Image_flagENClick();
                });
                if (pageCode == form::page::connection) {
                    // The longest words the connect button leaves there: a
                    // failed search on a long stable port name.
                    ui::View& view = window_->view();
                    view.setText(
                        Control::Label_connectDetail,
                        form::searchFailedText(
                            italian ? i18n::Language::Italian : i18n::Language::English,
                            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ABC-if00-port0", 247));
                    view.setVisible(Control::Label_connectDetail, true);
                }
                QApplication::processEvents();
                SCOPED_TRACE("page " + std::to_string(pageCode) + " at " +
                             std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                             (italian ? ", Italian" : ", English"));
                for (const std::string& fault : faults()) ADD_FAILURE() << fault;
            }
        }
    }
    // The smallest client size is the design size.
    window_->resize(640, 400);
    QApplication::processEvents();
    EXPECT_EQ(window_->size(), QSize(800, 480));
}

// A panel PC's screen of 800 x 480, the window's frame around the window:
// the framed window fits the screen, and on every page, in both languages,
// no control leaves the window or covers another, STOP and the status line
// included.
TEST_F(WindowGeometry, FitsAnEightHundredByFourEightyScreenWithItsFrame) {
    // After the check the window makes once it is decorated.
    settle(std::chrono::milliseconds(400));
    const int pages[] = {form::page::connection,    form::page::main,          form::page::setup,
                         form::page::advancedSetup, form::page::extendedSetup, form::page::details,
                         form::page::schedule,      form::page::firmware};
    struct Frame {
        const char* what;
        QMargins margins;
    };
    const Frame frames[] = {
        {"a thin border and a title bar", {1, 30, 1, 1}},
        {"a thick border and a tall title bar", {4, 40, 4, 6}},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        window_->fitToScreen(QSize(800, 480), frame.margins);
        const QSize client(800 - frame.margins.left() - frame.margins.right(),
                           480 - frame.margins.top() - frame.margins.bottom());
        ASSERT_TRUE(waitUntil([&] { return window_->size() == client; }, 2s))
            << window_->width() << " x " << window_->height();
        for (int pageCode : pages) {
            goTo(pageCode);
            ASSERT_EQ(window_->form().navigation().currentPage(), pageCode);
            for (bool italian : {false, true}) {
                window_->run([&] {
                    if (italian)
                        window_->form().languages().Image_flagITClick();
                    else
                        window_->form().languages().Image_flagENClick();
                });
                QApplication::processEvents();
                SCOPED_TRACE("page " + std::to_string(pageCode) +
                             (italian ? ", Italian" : ", English"));
                for (const std::string& fault : faults()) ADD_FAILURE() << fault;
                QWidget* status = window_->widget(Control::Label_linkStatus);
                EXPECT_TRUE(status->isVisibleTo(window_.get()));
                EXPECT_FALSE(window_->view().text(Control::Label_linkStatus).empty());
                if (pageCode == form::page::main) {
                    EXPECT_TRUE(window_->widget(Control::Button_stop)->isVisibleTo(window_.get()));
                }
            }
        }
        goTo(form::page::connection);
    }
}

}  // namespace
}  // namespace selvane::app
