// The View's choosers and question: the filter text, the default extension,
// the in-memory view's scripted answers, and the guarded view refusing them
// while the link is held or the window is closed.
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include "form/guarded_view.h"
#include "serial/link_flags.h"
#include "ui/memory_view.h"

namespace selvane::ui {
namespace {

TEST(FileFilter, PairsOfDescriptionAndPatterns) {
    struct Case {
        const char* text;
        std::vector<FileFilter> filters;
    };
    const Case cases[] = {
        {"Firmware files: (*.bin)|*.bin|All files|*.*",
         {{"Firmware files: (*.bin)", {"*.bin"}}, {"All files", {"*.*"}}}},
        {"Schedule|*.dat;*.txt", {{"Schedule", {"*.dat", "*.txt"}}}},
        {"Anything", {{"Anything", {"*"}}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseFileFilter(c.text), c.filters) << c.text;
}

TEST(FileFilter, DefaultExtensionOnlyForANameWithoutOne) {
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    const Case cases[] = {
        {"/tmp/plan", "dat", "/tmp/plan.dat"},
        {"/tmp/plan.txt", "dat", "/tmp/plan.txt"},
        {"/tmp.d/plan", "dat", "/tmp.d/plan.dat"},
        {"plan", "dat", "plan.dat"},
        {"/tmp/plan", "", "/tmp/plan"},
        {"/tmp/", "dat", "/tmp/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withDefaultExtension(c.path, c.extension), c.result) << c.path;
}

TEST(Dialogs, ScriptedAnswersThenCancelAndNo) {
    MemoryView view;
    view.saveFileAnswers = {"/tmp/plan", std::nullopt};
    view.confirmAnswers = {true};
    const FileDialog save{"Schedule|*.dat", "dat", "/tmp"};
    EXPECT_EQ(view.chooseSaveFile(save), "/tmp/plan.dat");
    EXPECT_EQ(view.chooseSaveFile(save), std::nullopt);
    EXPECT_EQ(view.chooseOpenFile(save), std::nullopt);  // no answer left: cancelled
    EXPECT_TRUE(view.confirm("First?"));
    EXPECT_FALSE(view.confirm("Second?"));  // the default answer
    EXPECT_EQ(view.saveFileDialogs.size(), 2u);
    EXPECT_EQ(view.questions, (std::vector<std::string>{"First?", "Second?"}));
}

TEST(Dialogs, RefusedWhileTheLinkIsHeldAndOnceTheWindowIsClosed) {
    MemoryView window;
    serial::LinkFlags link;
    form::GuardedView view(window, link);
    int refusals = 0;
    view.setRefusalHook([&] { ++refusals; });
    window.openFileAnswers = {"/tmp/a.bin", "/tmp/b.bin"};
    window.confirmAnswers = {true, true};
    {
        const serial::LinkGuard held = link.acquire();
        EXPECT_EQ(view.chooseOpenFile({}), std::nullopt);
        EXPECT_FALSE(view.confirm("Stop?"));
    }
    EXPECT_EQ(refusals, 2);
    EXPECT_TRUE(window.openFileDialogs.empty());  // the user saw nothing
    EXPECT_EQ(view.chooseOpenFile({}), "/tmp/a.bin");
    EXPECT_TRUE(view.confirm("Stop?"));
    view.close();
    EXPECT_EQ(view.chooseOpenFile({}), std::nullopt);
    EXPECT_FALSE(view.confirm("Stop?"));
    EXPECT_EQ(window.openFileDialogs.size(), 1u);
}

}  // namespace
}  // namespace selvane::ui
