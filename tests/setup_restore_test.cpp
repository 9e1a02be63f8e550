// Save setup… and Restore setup… through the window logic, against the
// simulated drive on a pseudo-terminal: what reaches the drive (its logged
// traffic and its registers, read from the simulator), what the user is shown
// and asked, and what the report says.
//
// Register addresses are those of the drive's layout 1: jog speed in holding
// register 13, position window time in 2, the control word in 42 with the
// store-parameters bit 9.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "sim/simulated_drive.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using C = ui::Control;
using testing::FormFixture;
using testing::TempFolder;

constexpr uint16_t kJogSpeed = 13;
constexpr uint16_t kPosWinTime = 2;
constexpr uint16_t kControlWord = 42;
constexpr uint16_t kStoreBit = 1U << 9;

// A window connected to its own simulated drive, on the normal parameter
// page; the automatic backups' folder is its own (empty unless a case fills
// it).
struct Connected {
    explicit Connected(sim::SimOptions options = {}) : f({}, nullptr, settingsFor(backups)) {
        drive = &f.startDrive(std::move(options));
        f.form.FormCreate(1033);
        f.form.connectionSearch().Button_enterCOMClick();
        connected = f.form.navigation().currentPage() == page::main;
        f.form.navigation().Button_setupClick();
    }
    static FormSettings settingsFor(const TempFolder& folder) {
        FormSettings s;
        s.backupFolder = folder.path().string();
        return s;
    }
    // Saves the drive's setup through Save setup… to path.
    void save(const std::string& path) {
        f.view.saveFileAnswers = {path};
        f.form.setupFiles().Button_saveSetupClick();
    }
    // Restores from path through Restore setup…, answering the change table.
    void restore(const std::string& path, bool yes) {
        f.view.openFileAnswers = {path};
        f.view.changeAnswers = {yes};
        f.form.setupFiles().Button_restoreSetupClick();
    }
    // The writes the drive received since the mark.
    std::vector<sim::LoggedRequest> writesSince(std::size_t mark) const {
        std::vector<sim::LoggedRequest> out;
        const auto traffic = drive->traffic();
        for (std::size_t i = mark; i < traffic.size(); ++i)
            if (traffic[i].function == 6 || traffic[i].function == 16) out.push_back(traffic[i]);
        return out;
    }
    TempFolder backups;
    FormFixture f;
    sim::SimulatedDrive* drive = nullptr;
    bool connected = false;
};

// The line of a backup that names the value, replaced.
std::string withLine(std::string text, const std::string& name, const std::string& value) {
    const std::size_t at = text.find("\n" + name + " ");
    if (at == std::string::npos) return {};
    const std::size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, name + " " + value);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(SetupRestore, AChangedValueIsRestoredAndOnlyItIsWritten) {
    sim::SimOptions options;
    options.lineDelay = true;  // every reply byte at its time on a 9600 line
    Connected w(options);
    ASSERT_TRUE(w.connected);
    TempFolder files;
    const std::string path = files / "setup.params";
    const uint16_t saved = *w.drive->holding(kJogSpeed);
    w.save(path);
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_FALSE(w.f.view.informations.empty());
    EXPECT_TRUE(contains(w.f.view.informations.back(), path)) << w.f.view.informations.back();

    // The drive's jog speed changes after the save (as on a panel).
    const uint16_t changed = saved > 100 ? static_cast<uint16_t>(saved - 100) : 1000;
    ASSERT_TRUE(w.drive->setHolding(kJogSpeed, changed));

    // No: the change is shown, nothing is written.
    std::size_t mark = w.drive->traffic().size();
    w.restore(path, false);
    ASSERT_EQ(w.f.view.changeConfirmations.size(), 1U);
    EXPECT_EQ(w.f.view.changeConfirmations[0].rows,
              (std::vector<ui::ChangeRow>{
                  {"jog-speed", std::to_string(changed), std::to_string(saved)}}));
    EXPECT_TRUE(w.writesSince(mark).empty());
    EXPECT_EQ(*w.drive->holding(kJogSpeed), changed);

    // Yes: the jog speed alone is written, then committed with one store
    // pulse (the bit up and down again), and the drive holds the file's
    // value in its registers and in its non-volatile store.
    mark = w.drive->traffic().size();
    w.f.view.errors.clear();
    w.f.view.informations.clear();
    w.restore(path, true);
    const auto writes = w.writesSince(mark);
    std::vector<sim::LoggedRequest> setupWrites, pulses;
    for (const auto& r : writes) {
        if (r.start != kControlWord)
            setupWrites.push_back(r);
        else if (!r.values.empty() && (r.values[0] & kStoreBit) != 0)
            pulses.push_back(r);
    }
    ASSERT_EQ(setupWrites.size(), 1U);
    EXPECT_EQ(setupWrites[0].start, kJogSpeed);
    EXPECT_EQ(setupWrites[0].values, std::vector<uint16_t>{saved});
    EXPECT_EQ(pulses.size(), 1U);
    EXPECT_EQ(*w.drive->holding(kJogSpeed), saved);
    EXPECT_EQ(w.drive->storedHolding(kJogSpeed), saved);
    // The report says it was taken, and the page shows the drive's value.
    EXPECT_TRUE(w.f.view.errors.empty()) << w.f.view.errors.front();
    ASSERT_EQ(w.f.view.informations.size(), 1U);
    EXPECT_TRUE(contains(w.f.view.informations[0],
                         "Taken by the drive:\n  jog-speed " + std::to_string(saved)))
        << w.f.view.informations[0];
    EXPECT_EQ(w.f.view.text(C::Edit_jogSpeed), std::to_string(saved));
    EXPECT_EQ(w.f.form.refusedEventProcessing(), 0);

    // Once more: the drive holds the file already; nothing is asked or
    // written.
    mark = w.drive->traffic().size();
    w.restore(path, true);
    EXPECT_EQ(w.f.view.changeConfirmations.size(), 2U);
    EXPECT_TRUE(w.writesSince(mark).empty());
    EXPECT_TRUE(contains(w.f.view.informations.back(), "holds every value"))
        << w.f.view.informations.back();
}

TEST(SetupRestore, AnotherModelsFileIsRefusedWithNothingWritten) {
    TempFolder files;
    const std::string path = files / "mod-b.params";
    {
        Connected modelB;  // identification word 0x3032: MOD-B
        ASSERT_TRUE(modelB.connected);
        modelB.save(path);
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    sim::SimOptions options;
    options.idWord = 0x1000;  // model class 1: MOD-G
    Connected modelG(options);
    ASSERT_TRUE(modelG.connected);
    const std::size_t mark = modelG.drive->traffic().size();
    modelG.restore(path, true);
    EXPECT_TRUE(modelG.f.view.changeConfirmations.empty());
    EXPECT_TRUE(modelG.writesSince(mark).empty());
    ASSERT_EQ(modelG.f.view.errors.size(), 1U);
    const std::string& error = modelG.f.view.errors[0];
    EXPECT_TRUE(contains(error, "nothing was written")) << error;
    EXPECT_TRUE(contains(error, "MOD-B") && contains(error, "MOD-G")) << error;
}

TEST(SetupRestore, AValueTheDriveRefusesIsReportedAsNotTaken) {
    Connected w;
    ASSERT_TRUE(w.connected);
    TempFolder files;
    const std::string path = files / "setup.params";
    w.save(path);
    // The drive refuses a position window time above 5000 ms (its own rule;
    // the entry accepts up to 10000).
    const std::string edited = withLine(testing::readBytes(path), "position-window-time", "8000");
    ASSERT_FALSE(edited.empty());
    testing::writeBytes(path, edited);
    w.f.view.informations.clear();
    w.restore(path, true);
    ASSERT_EQ(w.f.view.changeConfirmations.size(), 1U);
    ASSERT_EQ(w.f.view.errors.size(), 1U)
        << (w.f.view.informations.empty() ? std::string() : w.f.view.informations.back());
    const std::string& report = w.f.view.errors[0];
    EXPECT_TRUE(contains(report, "Not taken by the drive:\n  position-window-time 8000: "))
        << report;
    EXPECT_FALSE(contains(report, "Taken by the drive")) << report;
    EXPECT_TRUE(w.f.view.informations.empty());
    // The drive's own verdict: alarm bit 0 and the value's mark.
    EXPECT_EQ(*w.drive->holding(kPosWinTime), 8000);
}

TEST(SetupRestore, AutomaticBackupsAreOfferedNewestFirst) {
    TempFolder backups;
    FormSettings settings;
    settings.backupFolder = backups.path().string();
    FormFixture f({}, nullptr, settings);
    f.form.FormCreate(1033);
    using namespace std::chrono_literals;
    const auto now = std::filesystem::file_time_type::clock::now();
    // clang-format off
    const struct { const char* name; std::chrono::hours age; } files[] = {
        {"MOD-B-older.params", 48h}, {"MOD-B-newest.params", 1h},
        {"MOD-B-middle.params", 24h}, {"notes.txt", 0h},
    };
    // clang-format on
    for (const auto& file : files) {
        testing::writeBytes(backups / file.name, "selvane-parameters 1\n");
        std::filesystem::last_write_time(backups / file.name, now - file.age);
    }
    std::filesystem::create_directory(backups / "folder.params");

    // The list, and Other file… leading to the file chooser in that folder.
    f.view.listAnswers = {-1};
    f.form.setupFiles().Button_restoreSetupClick();
    ASSERT_EQ(f.view.listChoices.size(), 1U);
    const std::vector<std::string>& items = f.view.listChoices[0].items;
    ASSERT_EQ(items.size(), 3U);
    EXPECT_TRUE(contains(items[0], "MOD-B-newest.params")) << items[0];
    EXPECT_TRUE(contains(items[1], "MOD-B-middle.params")) << items[1];
    EXPECT_TRUE(contains(items[2], "MOD-B-older.params")) << items[2];
    ASSERT_EQ(f.view.openFileDialogs.size(), 1U);
    EXPECT_EQ(f.view.openFileDialogs[0].folder, backups.path().string());
}

}  // namespace
}  // namespace selvane::form
