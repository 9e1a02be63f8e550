// The real window under the offscreen platform: the connect button reaches a
// simulated drive, the widgets keep the input rules and the selector
// behaviour of the in-memory view, and the pointer, timer and resize events
// reach the window logic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/plot_widget.h"
#include "app/program.h"
#include "app/settings_store.h"
#include "app/style.h"
#include "app/tform1.h"
#include "app/widgets.h"
#include "drive/identity.h"
#include "firmware/image_builder.h"
#include "form/main_form.h"
#include "form/pages.h"
#include "i18n/texts.h"
#include "sim/simulated_drive.h"
#include "ui/memory_view.h"

namespace selvane::app {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ui::Control;

constexpr int english = 1033;

// The widget of a control named as in the control table (its page built if
// it was not shown yet), or another widget of the window by its name.
template <typename W>
W* widgetNamed(TForm1& window, const char* name) {
    if (const std::optional<Control> c = ui::controlByName(name))
        return dynamic_cast<W*>(window.widget(*c));
    return window.findChild<W*>(QString::fromLatin1(name));
}

// A simulated drive with default options and the window with its port pinned;
// no other port is listed, whatever the machine has.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(drive_.start(&error)) << error;
        form::FormSettings settings;
        settings.pinnedPort = drive_.portPath();
        window_ = std::make_unique<TForm1>(connection_.link, settings, noPorts, english);
    }

    static std::vector<std::string> noPorts() { return {}; }

    template <typename W>
    W* find(const char* name) const {
        W* w = widgetNamed<W>(*window_, name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    sim::SimulatedDrive drive_{sim::SimOptions{}};
    DriveConnection connection_;
    std::unique_ptr<TForm1> window_;
};

TEST_F(WindowTest, ConnectButtonReachesTheMainPageWithTheModelLine) {
    window_->show();
    QPushButton* connect = find<QPushButton>("Button_enterCOM");
    QWidget* mainPage = find<QWidget>("Panel_main");
    ASSERT_TRUE(connect && mainPage);

    connect->click();
    ASSERT_TRUE(waitUntil([&] { return mainPage->isVisible(); }, 10s));
    EXPECT_FALSE(find<QWidget>("Panel_setCOM")->isVisible());

    // The model line names the model of the simulator's default identification
    // word, 0x3032 in layout 1: model class 3 (model 1), no brake: "MOD-B".
    ASSERT_EQ(sim::defaultIdWord(sim::SimOptions{}.profile), 0x3032);
    const std::string model = "MOD-B";
    QLabel* info = find<QLabel>("Text_infoShort");
    EXPECT_TRUE(info->isVisible());
    EXPECT_THAT(info->text().toStdString(), StartsWith("Model"));
    EXPECT_THAT(info->text().toStdString(), HasSubstr(model));

    EXPECT_TRUE(window_->view().timerEnabled(ui::TimerId::Timer1));  // the polling runs
    EXPECT_THAT(window_->recordedErrors(), ::testing::IsEmpty());
}

// The status line lies over the page under it, on every page where it is
// shown, also on the pages built when first shown (a widget made later lies
// over the ones made before it unless it is put in its place).
TEST_F(WindowTest, TheStatusLineLiesOverEveryPage) {
    window_->show();
    QWidget* status = find<QWidget>("Label_linkStatus");
    QPushButton* connect = find<QPushButton>("Button_enterCOM");
    ASSERT_TRUE(status && connect);
    connect->click();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("Panel_main")->isVisible(); }, 10s));
    int checked = 0;
    for (int code = form::page::first; code <= form::page::last; ++code) {
        window_->run([&] { window_->form().navigation().goToPage(code); });
        SCOPED_TRACE(ui::controlInfo(form::pagePanel(code)).name);
        ASSERT_TRUE(find<QWidget>(ui::controlInfo(form::pagePanel(code)).name)->isVisible());
        if (!status->isVisible()) continue;
        ++checked;
        const QPoint centre = status->geometry().center();
        EXPECT_EQ(window_->childAt(centre), status);
    }
    EXPECT_GE(checked, 2) << "the status line was seen on too few pages to tell";
}

// From the keyboard: Tab walks the connection page's controls in reading
// order (the header with its flags first, then the page line by line: port
// and baud rate, parity, node id), each button after the last field it uses
// although drawn elsewhere (finding the drives after the parity, connect
// after the node id), and Enter on the focused connect button connects.
TEST_F(WindowTest, TabInReadingOrderAndEnterOnTheFocusedButton) {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }, 2s));
    QWidget* logo = find<QWidget>("Image_logo");
    logo->setFocus(Qt::TabFocusReason);
    std::vector<std::string> order{logo->objectName().toStdString()};
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // A selector's edit line has the focus inside its selector.
        while (focused != nullptr && focused->objectName().isEmpty())
            focused = focused->parentWidget();
        ASSERT_NE(focused, nullptr);
        order.push_back(focused->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Image_logo", "Image_flagEN", "Image_flagIT",
                                               "ComboEdit_COMPorts", "ComboEdit_baudRate",
                                               "ComboEdit_parityBit", "Button_findDrives",
                                               "Edit_nodeID", "Button_enterCOM"}));

    QWidget* connect = find<QWidget>("Button_enterCOM");
    connect->setFocus(Qt::TabFocusReason);
    QTest::keyClick(connect, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return find<QWidget>("Panel_main")->isVisible(); }, 10s));
}

// The finder's box lies over the connection page: Tab goes round the box and
// the header, never to the page's own controls under it.
TEST_F(WindowTest, TabStaysOutOfThePageUnderTheFindDrivesBox) {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }, 2s));
    QTest::mouseClick(find<QWidget>("Button_findDrives"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("Panel_findDrives")->isVisible(); }, 2s));
    QWidget* page = find<QWidget>("Panel_setCOM");
    QWidget* box = find<QWidget>("Panel_findDrives");
    find<QWidget>("Image_logo")->setFocus(Qt::TabFocusReason);
    int inTheBox = 0;
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (box->isAncestorOf(focused)) {
            ++inTheBox;
            continue;
        }
        EXPECT_FALSE(page->isAncestorOf(focused)) << focused->objectName().toStdString();
    }
    EXPECT_GT(inTheBox, 0);
}

TEST_F(WindowTest, NodeIdFieldRefusesLettersAndAFourthDigit) {
    window_->show();
    QLineEdit* nodeId = find<QLineEdit>("Edit_nodeID");
    ASSERT_NE(nodeId, nullptr);
    ASSERT_EQ(nodeId->text(), QStringLiteral("1"));
    QTest::keyClicks(nodeId, QStringLiteral("a"));
    EXPECT_EQ(nodeId->text(), QStringLiteral("1"));
    QTest::keyClicks(nodeId, QStringLiteral("2x34"));
    EXPECT_EQ(nodeId->text(), QStringLiteral("123"));
}

// Typing into the real fields gives what the in-memory view gives under the
// same rules, which the window logic set on both.
TEST_F(WindowTest, TypingFollowsTheRulesOfTheInMemoryView) {
    ui::MemoryView memory;
    DriveConnection unused;
    form::MainForm memoryForm(memory, unused.link, form::FormSettings{}, noPorts);
    memoryForm.FormCreate(english);

    struct Case {
        Control field;
        const char* start;
        const char* typed;
    };
    const Case cases[] = {
        {Control::Edit_nodeID, "1", "a2b34"},
        {Control::Edit_nodeID, " - - - ", "7"},  // a text the program set stays deletable only
        {Control::Edit_target, "", "-12x3"},
        {Control::Edit_pulsePerRev, "", "-5a6"},
        {Control::Edit_deltaSpacePos, "", "-12345678901"},
        {Control::Edit_schedTarg1, "", "-1234567890"},
        {Control::Edit_position, "0", "5"},  // read-only
    };
    for (const Case& c : cases) {
        const char* name = ui::controlInfo(c.field).name;
        memory.setText(c.field, c.start);
        window_->view().setText(c.field, c.start);
        const std::string expected = memory.typeText(c.field, c.typed);
        auto* edit = static_cast<QLineEdit*>(window_->widget(c.field));
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text().toStdString(), expected) << name << " typed " << c.typed;
        EXPECT_EQ(window_->view().text(c.field), expected) << name;
    }
}

// The selector contract of the View on a real editable combo box, step by
// step against the in-memory view.
TEST_F(WindowTest, SelectorKeepsTextAndIndexApartLikeTheInMemoryView) {
    ui::MemoryView memory;
    ui::View& real = window_->view();
    const Control c = Control::ComboEdit_parityBit;
    for (ui::View* v : {static_cast<ui::View*>(&memory), &real}) {
        v->setItems(c, {"NO PARITY", "ODD", "EVEN"});
        v->setItemIndex(c, -1);
        v->setText(c, "");
    }
    struct Step {
        const char* what;
        std::function<void(ui::View&)> apply;
    };
    const Step steps[] = {
        {"select 1", [&](ui::View& v) { v.setItemIndex(c, 1); }},
        {"type a text", [&](ui::View& v) { v.setText(c, "typed"); }},
        {"select 1 again", [&](ui::View& v) { v.setItemIndex(c, 1); }},
        {"new items, index in range",
         [&](ui::View& v) {
             v.setItems(c, {"a", "b", "c"});
         }},
        {"new items, index out of range", [&](ui::View& v) { v.setItems(c, {"x"}); }},
        {"select 0", [&](ui::View& v) { v.setItemIndex(c, 0); }},
        {"select past the end", [&](ui::View& v) { v.setItemIndex(c, 5); }},
        {"select 0 again", [&](ui::View& v) { v.setItemIndex(c, 0); }},
        {"no selection", [&](ui::View& v) { v.setItemIndex(c, -1); }},
        {"no items", [&](ui::View& v) { v.setItems(c, {}); }},
        {"items after none",
         [&](ui::View& v) {
             v.setItems(c, {"p", "q"});
         }},
    };
    for (const Step& step : steps) {
        step.apply(memory);
        step.apply(real);
        EXPECT_EQ(real.text(c), memory.text(c)) << step.what;
        EXPECT_EQ(real.itemIndex(c), memory.itemIndex(c)) << step.what;
        EXPECT_EQ(real.items(c), memory.items(c)) << step.what;
    }
    auto* box = static_cast<QComboBox*>(window_->widget(c));
    EXPECT_EQ(box->currentText().toStdString(), memory.text(c));
}

// After start-up the widgets hold what the in-memory view holds after the
// same start-up.
TEST_F(WindowTest, StartUpLeavesTheWidgetsAsTheInMemoryView) {
    ui::MemoryView memory;
    DriveConnection unused;
    form::FormSettings settings;
    settings.pinnedPort = drive_.portPath();
    form::MainForm memoryForm(memory, unused.link, settings, noPorts);
    memoryForm.FormCreate(english);

    const ui::View& real = window_->view();
    EXPECT_EQ(real.clientWidth(), memory.clientWidth());
    EXPECT_EQ(real.clientHeight(), memory.clientHeight());
    for (int i = 0; i < ui::controlCount; ++i) {
        const auto c = static_cast<Control>(i);
        const char* name = ui::controlInfo(c).name;
        EXPECT_EQ(real.text(c), memory.text(c)) << name;
        EXPECT_EQ(real.visible(c), memory.visible(c)) << name;
        EXPECT_EQ(real.enabled(c), memory.enabled(c)) << name;
        EXPECT_EQ(real.items(c), memory.items(c)) << name;
        EXPECT_EQ(real.itemIndex(c), memory.itemIndex(c)) << name;
        EXPECT_EQ(real.fill(c), memory.fill(c)) << name;
        EXPECT_EQ(real.checked(c), memory.checked(c)) << name;
        EXPECT_EQ(real.value(c), memory.value(c)) << name;
        if (c != Control::Form1) {
            EXPECT_EQ(real.geometry(c), memory.geometry(c)) << name;
        }
    }
    for (int t = 0; t < ui::timerCount; ++t) {
        const auto id = static_cast<ui::TimerId>(t);
        EXPECT_EQ(real.timerEnabled(id), memory.timerEnabled(id)) << "timer " << t;
        EXPECT_EQ(real.timerInterval(id), memory.timerInterval(id)) << "timer " << t;
    }
}

// The window builds at start only what it shows then; a page built later,
// when it is first shown, has widgets that carry everything the logic set on
// its controls before (the start-up's input rules among them), and reads
// back as before.
TEST_F(WindowTest, APageBuiltWhenFirstShownCarriesWhatWasSetOnItsControls) {
    window_->show();
    ASSERT_TRUE(waitUntil([&] { return window_->width() == 800; }, 2s));
    WidgetView& view = window_->view();
    for (Control built : {Control::Image_logo, Control::ComboEdit_COMPorts,
                          Control::Button_enterCOM, Control::Label_linkStatus})
        EXPECT_NE(view.widget(built), nullptr) << ui::controlInfo(built).name;
    for (Control later : {Control::Panel_main, Control::Button_start, Control::Panel_setup,
                          Control::Panel_findDrives, Control::List_findDrives,
                          Control::Panel_schedule, Control::Text_info})
        EXPECT_EQ(view.widget(later), nullptr) << ui::controlInfo(later).name;

    const std::pair<Control, std::string> texts[] = {
        {Control::Label_status, "STATO"},        {Control::Button_start, "AVVIO"},
        {Control::Edit_target, "-1234"},         {Control::Text_info, "line one\nline two"},
        {Control::Label_info, "Status && Info"},
    };
    for (const auto& [c, text] : texts) view.setText(c, text);
    view.setVisible(Control::Button_jogDec, false);
    view.setVisible(Control::Circle38, true);
    view.setEnabled(Control::Button_stop, false);
    const ui::Rect moved{40, 52, 200, 30};
    view.setGeometry(Control::Edit_position, moved);
    view.setFill(Control::Circle1, ui::colour::red);
    view.setFill(Control::Label1, ui::colour::green);
    view.setItems(Control::ComboEdit_countDir, {"A", "B", "C"});
    view.setItemIndex(Control::ComboEdit_countDir, 2);
    view.setItemDetails(Control::ComboEdit_countDir, {"", "", "third"});
    view.setItems(Control::List_findDrives, {"node 1", "node 7"});
    view.setItemIndex(Control::List_findDrives, 1);
    view.setChecked(Control::Switch_ModBus, true);
    view.setChecked(Control::Button_schedStop, true);
    view.setValue(Control::ProgressBar1, 40);
    // Read back before the widgets exist, as afterwards.
    EXPECT_EQ(view.text(Control::Edit_target), "-1234");
    EXPECT_EQ(view.text(Control::ComboEdit_countDir), "C");
    EXPECT_EQ(view.itemIndex(Control::ComboEdit_countDir), 2);
    EXPECT_FALSE(view.visible(Control::Button_jogDec));
    EXPECT_TRUE(view.visible(Control::Circle38));
    EXPECT_FALSE(view.enabled(Control::Button_stop));
    EXPECT_EQ(view.geometry(Control::Edit_position), moved);
    EXPECT_EQ(view.widget(Control::Panel_main), nullptr);

    for (Control page : {Control::Panel_main, Control::Panel_setup, Control::Panel_details,
                         Control::Panel_schedule}) {
        view.setVisible(page, true);
        ASSERT_NE(view.widget(page), nullptr) << ui::controlInfo(page).name;
        EXPECT_TRUE(view.widget(page)->isVisible()) << ui::controlInfo(page).name;
        view.setVisible(page, false);
    }
    view.setVisible(Control::Panel_findDrives, true);

    const auto shown = [&](Control c) -> std::string {
        QWidget* w = view.widget(c);
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
        if (auto* button = qobject_cast<QPushButton*>(w)) return button->text().toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
        return "(no text widget)";
    };
    EXPECT_EQ(shown(Control::Label_status), "STATO");
    EXPECT_EQ(shown(Control::Button_start), "AVVIO");
    EXPECT_EQ(shown(Control::Edit_target), "-1234");
    EXPECT_EQ(shown(Control::Text_info), "line one\nline two");
    EXPECT_EQ(shown(Control::Label_info), "Status & Info");  // "&&" shows one ampersand
    EXPECT_EQ(view.text(Control::Label_info), "Status && Info");
    EXPECT_TRUE(view.widget(Control::Button_jogDec)->isHidden());
    EXPECT_FALSE(view.widget(Control::Circle38)->isHidden());
    EXPECT_FALSE(view.widget(Control::Button_stop)->isEnabled());
    EXPECT_TRUE(view.widget(Control::Button_start)->isEnabled());
    EXPECT_EQ(view.widget(Control::Edit_position)->geometry(), QRect(40, 52, 200, 30));
    EXPECT_EQ(static_cast<CircleWidget*>(view.widget(Control::Circle1))->fill(), ui::colour::red);
    EXPECT_EQ(view.widget(Control::Label1)->palette().color(QPalette::WindowText),
              QColor::fromRgba(ui::colour::green));
    auto* box = static_cast<QComboBox*>(view.widget(Control::ComboEdit_countDir));
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("C"));
    EXPECT_EQ(box->itemData(2, SelectorBox::detailRole).toString(), QStringLiteral("third"));
    auto* rows = static_cast<QListWidget*>(view.widget(Control::List_findDrives));
    EXPECT_EQ(rows->count(), 2);
    EXPECT_EQ(rows->currentRow(), 1);
    EXPECT_TRUE(static_cast<QAbstractButton*>(view.widget(Control::Switch_ModBus))->isChecked());
    EXPECT_TRUE(view.widget(Control::Button_schedStop)->property("latched").toBool());
    EXPECT_EQ(static_cast<QProgressBar*>(view.widget(Control::ProgressBar1))->value(), 40);

    // The start-up's input rules reached the fields built later: the live
    // position is read-only, the target takes ten characters of a signed
    // number.
    auto* position = static_cast<QLineEdit*>(view.widget(Control::Edit_position));
    EXPECT_TRUE(position->isReadOnly());
    EXPECT_EQ(position->focusPolicy(), Qt::ClickFocus);
    auto* target = static_cast<QLineEdit*>(view.widget(Control::Edit_target));
    EXPECT_FALSE(target->isReadOnly());
    target->clear();
    QTest::keyClicks(target, QStringLiteral("-12a345678901"));
    EXPECT_EQ(target->text(), QStringLiteral("-123456789"));
    EXPECT_EQ(view.text(Control::Edit_target), "-123456789");
}

// Every text that a label, a text button or a selector can show, in either
// language, fits in the control as the window lays it out at its smallest
// (design) size: nothing is cut off.
TEST_F(WindowTest, EveryTextFitsItsControlInBothLanguages) {
    window_->show();
    ASSERT_TRUE(waitUntil([&] { return window_->width() == 800; }, 2s));

    // The texts each control can show.
    std::map<Control, std::set<std::string>> texts;
    for (int i = 0; i < ui::controlCount; ++i) {
        const auto c = static_cast<Control>(i);
        if (ui::controlInfo(c).kind == ui::ControlKind::ComboEdit) {
            for (const std::string& item : ui::designItems(c)) texts[c].insert(item);
        } else {
            texts[c].insert(ui::controlInfo(c).text);
        }
    }
    std::map<Control, const i18n::Text*> rows;
    for (const i18n::Text& t : i18n::textTable()) {
        texts[t.control].insert({t.english, t.italian});
        rows[t.control] = &t;
    }
    for (const i18n::Copy& copy : i18n::copyTable())
        texts[copy.target].insert({rows.at(copy.source)->english, rows.at(copy.source)->italian});
    for (const i18n::UnitCaption& u : i18n::unitCaptions())
        texts[u.control].insert(
            {u.revolutionsEnglish, u.revolutionsItalian, u.pulsesEnglish, u.pulsesItalian});
    for (const i18n::SelectorCaption& sc : i18n::selectorCaptions())
        texts[sc.selector].insert(
            {sc.item1English, sc.item1Italian, sc.otherEnglish, sc.otherItalian});
    for (const i18n::ItemList& list : i18n::itemLists())
        texts[list.selector].insert(
            {list.english[0], list.english[1], list.italian[0], list.italian[1]});
    texts[Control::ComboEdit_COMPorts].insert({"SELECT COM", "NO COM AVAILABLE!"});
    for (i18n::Language language : {i18n::Language::English, i18n::Language::Italian}) {
        const char* label = i18n::infoLabels(language).model;
        for (int model = 0; model <= 4; ++model)
            for (bool brake : {false, true})
                texts[Control::Text_infoShort].insert(label + drive::modelName(model, brake));
    }

    int checked = 0;
    for (const auto& [c, shown] : texts) {
        const char* name = ui::controlInfo(c).name;
        QWidget* w = window_->widget(c);
        w->ensurePolished();
        const QFontMetrics metrics(w->font());
        int room = -1;
        int lines = 1;  // the height a wrapping label offers, in lines
        if (auto* label = qobject_cast<QLabel*>(w)) {
            room = label->contentsRect().width();
            if (label->wordWrap()) lines = label->contentsRect().height() / metrics.lineSpacing();
        } else if (qobject_cast<GlyphButton*>(w) != nullptr) {
            continue;  // a round tool button shows a glyph, its text is a tooltip
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            room = button->style()
                       ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                       .width();
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = true;
            option.frame = true;
            // The edit line keeps 2 px free on each side of its text.
            room = box->style()
                       ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                        box)
                       .width() -
                   4;
        } else {
            continue;  // fields, indicators, pictures: no fixed text
        }
        for (const std::string& text : shown) {
            const QString q =
                QString::fromStdString(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
            if (lines > 1) {
                // Wrapped at the label's width, within its height.
                const QRect wrapped =
                    metrics.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, q);
                EXPECT_LE(wrapped.width(), room) << name << " cuts \"" << text << "\"";
                EXPECT_LE(wrapped.height(), lines * metrics.lineSpacing())
                    << name << " cuts \"" << text << "\" (" << w->height() << " px high)";
            } else {
                EXPECT_LE(metrics.horizontalAdvance(q), room)
                    << name << " cuts \"" << text << "\" (" << w->width() << " px wide)";
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
}

TEST_F(WindowTest, PointerOverSetupButtonShowsItsCaptionUntilTheHintTimerEnds) {
    window_->show();
    window_->run([this] { window_->form().connectionSearch().Button_enterCOMClick(); });
    QWidget* setup = find<QWidget>("Button_setup");
    QWidget* caption = find<QWidget>("Label_setup");
    ASSERT_TRUE(waitUntil([&] { return setup->isVisible(); }, 10s));
    ASSERT_FALSE(caption->isVisible());

    const QPointF inside(5, 5);
    QEnterEvent enter(inside, inside, setup->mapToGlobal(inside));
    QCoreApplication::sendEvent(setup, &enter);
    EXPECT_TRUE(caption->isVisible());
    // Centred on the button, five pixels to the left.
    const QRect b = setup->geometry();
    EXPECT_EQ(caption->x(), b.x() + b.width() / 2 - caption->width() / 2 - 5);
    // The hint timer hides it while the pointer stays.
    EXPECT_TRUE(waitUntil([&] { return !caption->isVisible(); }, 3s));

    QCoreApplication::sendEvent(setup, &enter);
    ASSERT_TRUE(caption->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(setup, &leave);
    EXPECT_FALSE(caption->isVisible());
}

// A button that shows only a symbol says what it does when the pointer rests
// on it, in the window's language: the pages built after the English texts
// were set take them, and the Italian ones reach the buttons built.
TEST_F(WindowTest, EverySymbolButtonHasAHoverHintInBothLanguages) {
    QList<GlyphButton*> buttons;
    std::map<GlyphButton*, QString> inEnglish;
    for (bool italian : {false, true}) {
        window_->run([&] {
            if (italian)
                window_->form().languages().Image_flagITClick();
            else
                window_->form().languages().Image_flagENClick();
        });
        for (int i = 0; i < ui::controlCount; ++i) window_->widget(static_cast<Control>(i));
        buttons = window_->findChildren<GlyphButton*>();
        ASSERT_GE(buttons.size(), 16);
        for (GlyphButton* b : buttons) {
            SCOPED_TRACE(b->objectName().toStdString() + (italian ? " (Italian)" : ""));
            EXPECT_FALSE(b->toolTip().trimmed().isEmpty());
            if (!italian) inEnglish[b] = b->toolTip();
        }
    }
    // The Italian hints are Italian: most differ from the English ones.
    const auto changed = std::count_if(buttons.begin(), buttons.end(), [&](GlyphButton* b) {
        return b->toolTip() != inEnglish[b];
    });
    EXPECT_GE(changed, 14);
}

TEST_F(WindowTest, ResizingTheWindowLaysItOutAgain) {
    window_->show();
    QWidget* home = find<QWidget>("Button_home");
    QWidget* page = find<QWidget>("Panel_setCOM");
    ASSERT_TRUE(waitUntil([&] { return window_->width() == 800; }, 2s));
    window_->resize(1024, 768);
    // margin 1024 / 24 = 42; HOME sits 30 left of the right margin.
    EXPECT_TRUE(waitUntil([&] { return home->x() == 1024 - 42 - 30; }, 2s)) << home->x();
    EXPECT_EQ(page->geometry(), QRect(0, 60, 1024, 768 - 60));
}

// Answers the next modal dialog once it is shown (inside its own event loop).
// A file dialog may still be loading its folder when first answered and then
// stay open; it is answered again on each tick until it closes. One that
// does not close within five seconds is rejected and the test fails, so a
// dialog can never hold the test for good.
void answerNextDialog(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    struct Answered {
        bool once = false;
        QPointer<QWidget> dialog;  // null again once the dialog is destroyed
    };
    auto answered = std::make_shared<Answered>();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    QObject::connect(
        poll, &QTimer::timeout, [poll, answered, deadline, answer = std::move(answer)] {
            const auto finish = [poll] {
                poll->stop();
                poll->deleteLater();
            };
            QWidget* dialog =
                answered->once ? answered->dialog.data() : QApplication::activeModalWidget();
            if (dialog == nullptr || !dialog->isVisible()) {
                if (answered->once) finish();
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the dialog did not close when answered";
                if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
                return finish();
            }
            answered->once = true;
            answered->dialog = dialog;
            answer(dialog);
        });
    poll->start();
}

// The choosers and the question of the real window follow the View's
// contract, as the in-memory view does: the filter pairs, the starting
// folder, the default extension of a saved name, No as the default answer.
TEST_F(WindowTest, FileChoosersAndTheQuestion) {
    window_->show();
    EXPECT_EQ(nameFilters("Firmware files: (*.bin)|*.bin|All files|*.*"),
              (QStringList{"Firmware files: (*.bin)", "All files (*)"}));
    EXPECT_EQ(nameFilters("Schedule|*.dat;*.txt"), (QStringList{"Schedule (*.dat *.txt)"}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath("image.bin");
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ui::FileDialog open;
    open.filter = "Firmware files: (*.bin)|*.bin|All files|*.*";
    open.folder = dir.path().toStdString();
    QStringList filtersShown;
    QString folderShown;
    answerNextDialog([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        filtersShown = d->nameFilters();
        folderShown = d->directory().absolutePath();
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(image);
        static_cast<QDialog*>(d)->accept();  // QFileDialog's own is protected
    });
    EXPECT_EQ(window_->view().chooseOpenFile(open), image.toStdString());
    EXPECT_EQ(filtersShown, (QStringList{"Firmware files: (*.bin)", "All files (*)"}));
    EXPECT_EQ(folderShown, QDir(dir.path()).absolutePath());

    answerNextDialog([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(window_->view().chooseOpenFile(open), std::nullopt);

    ui::FileDialog save{"Schedule (*.dat)|*.dat|All files|*.*", "dat", dir.path().toStdString()};
    answerNextDialog([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        // Typed as a user would: selectFile leaves the name field alone while
        // it has the focus.
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(dir.filePath("plan"));
        static_cast<QDialog*>(d)->accept();  // QFileDialog's own is protected
    });
    EXPECT_EQ(window_->view().chooseSaveFile(save), dir.filePath("plan.dat").toStdString());

    for (const bool yes : {true, false}) {
        QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
        answerNextDialog([&, yes](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            byDefault = box->standardButton(box->defaultButton());
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(window_->view().confirm("Stop?"), yes);
        EXPECT_EQ(byDefault, QMessageBox::No);
    }
}

// The firmware page through the real widgets: the buttons reach the logic,
// the chooser gives the file, and closing the window during the upload asks
// first; answered No, the window stays and the upload ends as usual.
TEST(FirmwareWindow, UploadThroughTheButtonsAndACloseRefusedMeanwhile) {
    sim::SimulatedDrive drive{sim::SimOptions{}};
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath("image.bin");
    const std::vector<uint8_t> bytes = firmware::buildImage({300, 100, "1.6", 0x08000000, false});
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();

    DriveConnection connection;
    form::FormSettings settings;
    settings.pinnedPort = drive.portPath();
    settings.firmwarePause = [](uint32_t) {};  // no need to watch the full bar here
    TForm1 window(
        connection.link, settings, [] { return std::vector<std::string>{}; }, english);
    window.show();
    const auto button = [&](const char* name) { return widgetNamed<QPushButton>(window, name); };
    button("Button_enterCOM")->click();
    ASSERT_TRUE(waitUntil([&] { return window.view().visible(Control::Panel_main); }, 10s));
    button("Button_Fw")->click();
    ASSERT_TRUE(window.view().visible(Control::Panel_Fw));
    answerNextDialog([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(image);
        static_cast<QDialog*>(d)->accept();
    });
    button("Button_SelectFwFile")->click();
    ASSERT_EQ(window.view().text(Control::Label_FwFile), image.toStdString());
    button("Button_bootMode")->click();
    ASSERT_TRUE(drive.inBootLoader());
    ASSERT_TRUE(button("Button_ProgramFirmware")->isVisible());

    bool asked = false;
    QTimer::singleShot(100, &window, [&] {
        answerNextDialog([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            asked = true;
            box->button(QMessageBox::No)->click();
        });
        window.close();
    });
    button("Button_ProgramFirmware")->click();

    EXPECT_TRUE(asked);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.view().text(Control::Label_ResultFirmware), "         OK ");
    EXPECT_TRUE(window.view().visible(Control::Panel_setCOM));
    EXPECT_EQ(drive.bootRecordsAccepted(), 5);
    EXPECT_FALSE(drive.inBootLoader());
}

// The real timers poll once the connect button found the drive: the values
// and indicators follow the drive's registers (a drive whose axis moves by
// itself may have put its own state there by the time they are compared).
TEST_F(WindowTest, PollingShowsTheDrivesValues) {
    window_->show();
    ASSERT_TRUE(drive_.setInput(1, 0x0041));  // in position, running
    find<QPushButton>("Button_enterCOM")->click();
    QLineEdit* current = find<QLineEdit>("Edit_current");
    ASSERT_TRUE(current);
    const auto registerText = [&](uint16_t reg) {
        return std::to_string(static_cast<int16_t>(drive_.input(reg).value_or(0)));
    };
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string shown = current->text().toStdString();
            return shown != "0" && shown == registerText(11);
        },
        10s))
        << current->text().toStdString() << " " << registerText(11);
    const ui::View& view = window_->view();
    const auto colour = [&](int bit, uint32_t set) {
        return (drive_.input(1).value_or(0) >> bit & 1U) != 0 ? set : ui::colour::white;
    };
    EXPECT_TRUE(waitUntil(
        [&] {
            return view.fill(Control::Circle2) == colour(0, ui::colour::green) &&
                   view.fill(Control::Circle3) == colour(6, ui::colour::green) &&
                   view.fill(Control::Circle4) == colour(5, ui::colour::red);
        },
        5s));
    EXPECT_THAT(window_->recordedErrors(), ::testing::IsEmpty());
}

// The plot opens over the main page and the traffic log over the details
// page, each filling its page; the plot follows the polling and saves a PNG
// of itself; a page change closes them.
TEST_F(WindowTest, PlotAndTrafficPagesOpenOverTheirPages) {
    window_->show();
    find<QPushButton>("Button_enterCOM")->click();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("Panel_main")->isVisible(); }, 10s));
    find<QPushButton>("Button_plot")->click();
    QWidget* page = find<QWidget>("Panel_plot");
    auto* plot = find<PlotWidget>("PlotWidget");
    ASSERT_TRUE(page && plot);
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(page->geometry(), find<QWidget>("Panel_main")->geometry());
    EXPECT_GE(plot->width(), 700);
    EXPECT_GE(plot->height(), 200);
    QLabel* rates = find<QLabel>("Label_plotRates");
    EXPECT_TRUE(waitUntil(
        [&] {
            return window_->form().livePlot().series().ring(plot::Channel::Position).size() >= 3 &&
                   rates->text().contains(QStringLiteral("polls missed"));
        },
        10s))
        << rates->text().toStdString();
    QTemporaryDir folder;
    const std::string png = (folder.path() + QStringLiteral("/plot.png")).toStdString();
    std::string error;
    ASSERT_TRUE(plot->savePng(png, error)) << error;
    QFile file(QString::fromStdString(png));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    find<QPushButton>("Button_plotClose")->click();
    EXPECT_FALSE(page->isVisible());

    find<QPushButton>("Button_details")->click();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("Panel_details")->isVisible(); }, 10s));
    find<QPushButton>("Button_traffic")->click();
    QWidget* traffic = find<QWidget>("Panel_traffic");
    EXPECT_TRUE(traffic->isVisible());
    EXPECT_EQ(traffic->geometry(), find<QWidget>("Panel_details")->geometry());
    QLabel* lines = find<QLabel>("Text_traffic");
    EXPECT_TRUE(waitUntil([&] { return lines->text().contains(QStringLiteral("good")); }, 10s));
    find<QPushButton>("Button_home")->click();
    EXPECT_TRUE(waitUntil([&] { return !traffic->isVisible(); }, 10s));
    EXPECT_THAT(window_->recordedErrors(), ::testing::IsEmpty());
}

// The parameter pages in the real window: a selector changed with the arrow
// keys is written and committed like one chosen from its list, and a value
// the drive marks invalid gets its mark painted red beside the field.
TEST_F(WindowTest, ArrowKeysOnASelectorWriteAndARejectedValueIsMarkedRed) {
    constexpr uint16_t countDirRegister = 15;
    window_->show();
    find<QPushButton>("Button_enterCOM")->click();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("Panel_main")->isVisible(); }, 10s));
    find<QPushButton>("Button_setup")->click();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("Panel_setup")->isVisible(); }, 10s));

    auto* countDir = find<QComboBox>("ComboEdit_countDir");
    ASSERT_TRUE(countDir);
    ASSERT_EQ(drive_.holding(countDirRegister), 0);
    countDir->setFocus();
    QTest::keyClick(countDir, Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return drive_.storedHolding(countDirRegister) == 1; }, 10s))
        << "the drive holds " << drive_.holding(countDirRegister).value_or(-1);
    EXPECT_EQ(countDir->currentIndex(), 1);

    find<QPushButton>("Button_advanced")->click();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("Panel_advSetup")->isVisible(); }, 10s));
    // The drive takes a position window time up to 5000 ms; its mark is the
    // invalid-parameter mask's bit 13.
    QWidget* mark = find<QWidget>("Circle_DmTollTime");
    auto* field = find<QLineEdit>("Edit_posWinTime");
    ASSERT_TRUE(mark && field);
    EXPECT_FALSE(mark->isVisible());
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "8000");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return mark->isVisible(); }, 10s));
    const QImage painted = mark->grab().toImage();
    const QColor centre = painted.pixelColor(painted.width() / 2, painted.height() / 2);
    EXPECT_GT(centre.red(), 180) << centre.name().toStdString();
    EXPECT_LT(centre.green(), 80) << centre.name().toStdString();
    EXPECT_LT(centre.blue(), 80) << centre.name().toStdString();
    EXPECT_THAT(window_->recordedErrors(), ::testing::IsEmpty());
}

// A jog is a level held with the mouse button: it ends when the button is
// released, also outside the control, and when the window loses the focus.
TEST_F(WindowTest, JogHeldWithTheMouseEndsWithTheReleaseAnywhereAndWithTheFocus) {
    window_->show();
    find<QPushButton>("Button_enterCOM")->click();
    QWidget* mainPage = find<QWidget>("Panel_main");
    ASSERT_TRUE(waitUntil([&] { return mainPage->isVisible(); }, 10s));
    window_->view().setTimerEnabled(ui::TimerId::Timer1, false);  // only the buttons talk
    QWidget* jogInc = find<QWidget>("Button_jogInc");
    QWidget* jogDec = find<QWidget>("Button_jogDec");
    const auto jogBits = [&] { return drive_.holding(42).value_or(0xFFFF) & 0x3; };

    QTest::mousePress(jogInc, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(jogBits(), 0x1);
    QTest::mouseRelease(jogInc, Qt::LeftButton, {}, QPoint(-40, -40));  // outside the button
    EXPECT_EQ(jogBits(), 0x0);

    QTest::mousePress(jogDec, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(jogBits(), 0x2);
    // Another window takes the focus.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(waitUntil([&] { return jogBits() == 0x0; }, 2s)) << jogBits();
    EXPECT_FALSE(window_->isActiveWindow());
    QTest::mouseRelease(jogDec, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(jogBits(), 0x0);

    // Another mouse button does not jog.
    QTest::mousePress(jogInc, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(jogBits(), 0x0);
    QTest::mouseRelease(jogInc, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_THAT(window_->recordedErrors(), ::testing::IsEmpty());
}

// On a fieldbus drive that leaves the authority to the fieldbus, a click on
// the switch hands it to the serial link and enables the motion buttons.
TEST(WindowAuthority, ClickOnTheSwitchHandsTheAuthorityOver) {
    sim::SimOptions options;
    options.idWord = 0x3432;  // model 1, EtherCAT
    sim::SimulatedDrive drive(options);
    std::string error;
    ASSERT_TRUE(drive.start(&error)) << error;
    ASSERT_TRUE(drive.setHolding(41, 0));
    DriveConnection connection;
    form::FormSettings settings;
    settings.pinnedPort = drive.portPath();
    TForm1 window(
        connection.link, settings, [] { return std::vector<std::string>{}; }, english);
    window.show();
    widgetNamed<QPushButton>(window, "Button_enterCOM")->click();
    QWidget* mainPage = widgetNamed<QWidget>(window, "Panel_main");
    ASSERT_TRUE(waitUntil([&] { return mainPage->isVisible(); }, 10s));
    auto* sw = widgetNamed<QAbstractButton>(window, "Switch_ModBus");
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->isVisible());
    EXPECT_FALSE(sw->isChecked());
    EXPECT_FALSE(window.widget(Control::Button_start)->isEnabled());

    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_EQ(drive.holding(41), 2);
    EXPECT_TRUE(sw->isChecked());
    EXPECT_TRUE(window.widget(Control::Button_start)->isEnabled());
    EXPECT_THAT(window.recordedErrors(), ::testing::IsEmpty());
}

// The settings store keeps the line between runs, readable by a person; an
// empty store gives nothing.
TEST(SettingsStore, TheLineComesBackFromTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.conf"));
    EXPECT_FALSE(SettingsLineMemory(path).load());
    const form::SavedLine line{"/dev/serial/by-id/usb-adapter-if00", 19200, 1, 17};
    SettingsLineMemory(path).save(line);
    EXPECT_EQ(SettingsLineMemory(path).load(), line);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    EXPECT_THAT(text, HasSubstr("[connection]"));
    EXPECT_THAT(text, HasSubstr("parity=ODD"));
}

}  // namespace
}  // namespace selvane::app

int main(int argc, char** argv) {
    // No display and no blocking message box, whatever the caller's environment says. The
    // offscreen screen is a desktop's (its own default, 800 x 600, is too small for the
    // window with its frame): a test that wants a small screen says so (fitToScreen).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QTemporaryDir configDir;
    if (platform.isEmpty() || platform == "offscreen") {
        const QString config = configDir.filePath(QStringLiteral("offscreen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"windowFrameMargins": true, "screens": [{"name": "Desktop",
                "x": 0, "y": 0, "width": 1280, "height": 1024,
                "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    qputenv("SELVANE_NONMODAL_ERRORS", "1");
    QApplication app(argc, argv);
    selvane::app::style::apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
