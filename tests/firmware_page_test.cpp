// The firmware page of the window logic against the simulated drive: Boot
// mode, Upload and its result, the page locked while the records go out, the
// return to the connection page, a drive stuck in its boot loader, the boot
// loader's faults, and what the page refuses.
#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "deadline.h"
#include "firmware/image_builder.h"
#include "form_fixture.h"
#include "test_files.h"

namespace selvane::form {
namespace {

using namespace std::chrono_literals;
using testing::FormFixture;
using C = ui::Control;
namespace fs = std::filesystem;

// Remembers every record written to the port ('S' first: no Modbus frame of
// node 1 starts so).
class RecordingDriver : public serial::PosixPortDriver {
public:
    bool write(serial::Handle h, const uint8_t* b, uint32_t n, uint32_t& written) override {
        if (n > 0 && b[0] == 'S') records.emplace_back(b, b + n);
        return PosixPortDriver::write(h, b, n, written);
    }
    std::vector<std::vector<uint8_t>> records;
};

// A pause the page asked for, with what the page showed when it began.
struct Pause {
    uint32_t ms;
    std::string result;
    int page;
    friend bool operator==(const Pause&, const Pause&) = default;
};

std::ostream& operator<<(std::ostream& os, const Pause& p) {
    return os << "{" << p.ms << " ms, '" << p.result << "', page " << p.page << "}";
}

// The image of the tests: a header record with "VER=1.6", three data records
// of 100 bytes and the end record (5 records, each well under a second at
// 9600 baud).
const std::vector<uint8_t> kImage = firmware::buildImage({300, 100, "1.6", 0x08000000, false});
constexpr std::size_t kRecords = 5;

class FirmwarePageTest : public ::testing::Test {
protected:
    FirmwarePageTest() : f({}, &driver, settings()) {
        imagePath = folder_ / "image.bin";
        std::ofstream(imagePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(kImage.data()),
                   static_cast<std::streamsize>(kImage.size()));
    }

    FormSettings settings() {
        FormSettings s;
        s.firmwarePause = [this](uint32_t ms) {
            pauses.push_back({ms, f.view.text(C::Label_ResultFirmware), page()});
        };
        return s;
    }

    // Starts the drive and connects to it at its line (found at the first
    // attempt), as the connect button does.
    void connectTo(sim::SimOptions o) {
        const int baudIndex = o.baud == 19200 ? 1 : 0;
        const int parityIndex = static_cast<int>(o.parity);
        f.portNames.clear();
        f.startDrive(o);
        if (!created_) f.form.FormCreate(1033);
        created_ = true;
        f.form.connection().refreshComList();
        // Chosen by name: within a second of the last listing the choice
        // still lists the drive before, whose terminal number another
        // program may have been given since.
        f.view.setText(C::ComboEdit_COMPorts, f.sim->portPath());
        f.view.setItemIndex(C::ComboEdit_baudRate, baudIndex);
        f.view.setItemIndex(C::ComboEdit_parityBit, parityIndex);
        search();
    }
    void search() {
        const testing::Deadline deadline(20s, "connection search");
        f.form.connectionSearch().Button_enterCOMClick();
    }
    void choose(const std::string& path) {
        f.view.openFileAnswers.push_back(path);
        page7().Button_SelectFwFileClick();
    }
    void upload() {
        const testing::Deadline deadline(20s, "firmware upload");
        page7().Button_ProgramFirmwareClick();
    }
    FirmwarePage& page7() { return f.form.firmwarePage(); }
    int page() { return f.form.navigation().currentPage(); }
    std::string result() { return f.view.text(C::Label_ResultFirmware); }

    // The speed and odd-parity flag the port is set to, read from the device.
    std::pair<speed_t, bool> portLine() {
        termios t{};
        EXPECT_EQ(tcgetattr(f.link.active().handle, &t), 0) << std::strerror(errno);
        return {cfgetospeed(&t), (t.c_cflag & PARODD) != 0};
    }

    RecordingDriver driver;
    std::vector<Pause> pauses;
    FormFixture f;
    std::string imagePath;

private:
    testing::TempFolder folder_;
    bool created_ = false;
};

TEST_F(FirmwarePageTest, BootModeThenUploadEndsOnTheConnectionPageAndTheDriveRunsTheNewVersion) {
    sim::SimOptions o;
    o.baud = 19200;  // the upload must switch the line to the boot loader's and back
    o.parity = sim::Parity::Odd;
    o.swVersion = 0x0105;
    connectTo(o);
    ASSERT_EQ(page(), page::main);
    ASSERT_EQ(f.form.identity().swVersionText, "1.5");

    f.form.navigation().Button_FwClick();
    ASSERT_EQ(page(), page::firmware);
    EXPECT_FALSE(f.view.visible(C::Button_ProgramFirmware));
    EXPECT_FALSE(f.view.visible(C::Label_bootNote));
    // Boot mode with no file chosen leaves Upload hidden; a note says the
    // drive waits in its boot loader, in the window's language.
    page7().Button_bootModeClick();
    ASSERT_TRUE(f.sim->inBootLoader());
    EXPECT_FALSE(f.view.visible(C::Button_ProgramFirmware));
    EXPECT_TRUE(f.view.visible(C::Label_bootNote));
    EXPECT_NE(f.view.text(C::Label_bootNote).find("waits there for a firmware image"),
              std::string::npos)
        << f.view.text(C::Label_bootNote);
    f.form.languages().Image_flagITClick();
    EXPECT_NE(f.view.text(C::Label_bootNote).find("boot loader"), std::string::npos);
    EXPECT_NE(f.view.text(C::Label_bootNote).find("firmware e non risponde"), std::string::npos)
        << f.view.text(C::Label_bootNote);
    f.form.languages().Image_flagENClick();
    choose(imagePath);
    EXPECT_EQ(f.view.text(C::Label_FwFile), imagePath);
    ASSERT_FALSE(f.view.openFileDialogs.empty());
    EXPECT_EQ(f.view.openFileDialogs.back().filter, "Firmware files: (*.bin)|*.bin|All files|*.*");
    ASSERT_TRUE(f.view.visible(C::Button_ProgramFirmware));

    // While the records go out (the drive is in its boot loader until the
    // last one) the page cannot be left, and the percentage under the bar
    // shows its value, with its sign, from the first record on.
    std::vector<int> progress;
    f.view.onProcessEvents = [&] {
        if (!page7().uploading() || !f.sim->inBootLoader()) return;
        const int value = f.view.value(C::ProgressBar_Fw);
        progress.push_back(value);
        EXPECT_TRUE(f.view.visible(C::ProgressBar_Fw));
        EXPECT_EQ(result(), value == 0 ? "" : std::to_string(value) + " %");
        EXPECT_FALSE(f.view.visible(C::Button_back));
        EXPECT_FALSE(f.view.visible(C::Button_home));
        EXPECT_FALSE(f.view.visible(C::Button_Fw));
        EXPECT_FALSE(f.view.enabled(C::Button_SelectFwFile));
        EXPECT_FALSE(f.view.enabled(C::Button_bootMode));
    };
    upload();
    f.view.onProcessEvents = nullptr;

    EXPECT_EQ(f.sim->bootRecordsAccepted(), static_cast<int>(kRecords));
    EXPECT_EQ(driver.records.size(), kRecords);
    EXPECT_FALSE(f.sim->inBootLoader());
    EXPECT_GE(progress.size(), kRecords - 1);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(f.view.value(C::ProgressBar_Fw), 100);
    // A second with the full bar, four seconds with the result, then the
    // connection page with the port closed.
    const std::vector<Pause> expected = {{1000, "100 %", page::firmware},
                                         {4000, "         OK ", page::firmware}};
    EXPECT_EQ(pauses, expected);
    EXPECT_EQ(page(), page::connection);
    EXPECT_TRUE(f.view.visible(C::Panel_setCOM));
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
    EXPECT_EQ(page7().lastUpload().outcome, firmware::UploadOutcome::Ok);
    // The drive answered: it has left its boot loader.
    EXPECT_FALSE(f.view.visible(C::Label_bootNote));

    // Connecting again finds the drive with the image's version.
    search();
    ASSERT_EQ(page(), page::main);
    EXPECT_EQ(f.form.identity().swVersionText, "1.6");
}

TEST_F(FirmwarePageTest, ADriveStuckInItsBootLoaderIsGivenAnImageAfterTheFailedSearch) {
    sim::SimOptions o;
    o.bootFaults = sim::bootFaultBit(sim::BootFault::Stuck);
    f.startDrive(o);
    f.form.FormCreate(1033);
    search();
    ASSERT_EQ(page(), page::connection);
    ASSERT_TRUE(f.view.visible(C::Label_connectionError));
    ASSERT_TRUE(f.view.visible(C::Button_Fw));

    f.form.navigation().Button_FwClick();
    ASSERT_EQ(page(), page::firmware);
    choose(imagePath);
    // No boot request: the failed search offers Upload at once.
    ASSERT_TRUE(f.view.visible(C::Button_ProgramFirmware));
    upload();

    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.back(), (Pause{4000, "         OK ", page::firmware}));
    EXPECT_EQ(page(), page::connection);
    EXPECT_EQ(f.sim->bootLoaderStarts(), 1);  // the one it started in
    EXPECT_FALSE(f.sim->inBootLoader());
    search();
    EXPECT_EQ(page(), page::main);
    EXPECT_EQ(f.form.identity().swVersionText, "1.6");
}

TEST_F(FirmwarePageTest, EachAnswerOfTheBootLoader) {
    struct Case {
        const char* name;
        sim::BootFault fault;
        std::size_t writes;   // record writes, the resend included
        std::string result;   // the result line at the end
        int page;             // the page at the end
        uint32_t lateMs = 0;  // boot-late: at line speed, this much late
    };
    const Case cases[] = {
        {"boot-silent-once", sim::BootFault::SilentOnce, kRecords + 1, "         OK ",
         page::connection},
        {"boot-query", sim::BootFault::Query, kRecords, "         OK ", page::connection},
        {"boot-reject", sim::BootFault::Reject, 1, "         E R R O R !", page::firmware},
        {"boot-double", sim::BootFault::Double, 1, "         E R R O R !", page::firmware},
        // The first record and its resend, each answered 300 ms after it: the
        // second answer comes while the line must be quiet. (A machine busy
        // enough to start a handshake read 50 ms late takes one late answer
        // for a prompt one, and stops a record later.)
        {"boot-late=300", sim::BootFault::Late, 2, "         E R R O R !", page::firmware, 300},
        {"boot-no-restart", sim::BootFault::NoRestart, kRecords,
         "         No answer after upload !", page::firmware},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.records.clear();
        pauses.clear();
        sim::SimOptions o;
        o.baud = 19200;
        o.parity = sim::Parity::Odd;
        o.bootFaults = sim::bootFaultBit(c.fault);
        o.bootLateMs = c.lateMs;
        o.lineDelay = c.lateMs > 0;
        connectTo(o);
        ASSERT_EQ(page(), page::main) << f.view.text(C::Label_connectDetail);
        f.form.navigation().Button_FwClick();
        choose(imagePath);
        page7().Button_bootModeClick();
        upload();

        if (c.lateMs == 0) {
            EXPECT_EQ(driver.records.size(), c.writes);
        } else {
            EXPECT_GE(driver.records.size(), c.writes);
        }
        EXPECT_EQ(f.sim->bootRecordsReceived(), static_cast<int>(driver.records.size()));
        if (c.fault == sim::BootFault::SilentOnce) {
            ASSERT_GE(driver.records.size(), 2u);
            EXPECT_EQ(driver.records[0], driver.records[1]);  // the first record once more
        }
        EXPECT_EQ(result(), c.result);
        EXPECT_EQ(page(), c.page);
        ASSERT_FALSE(pauses.empty());
        EXPECT_EQ(pauses.front(), (Pause{1000, "100 %", page::firmware}));
        EXPECT_EQ(page7().lastUpload().outcome == firmware::UploadOutcome::Ok,
                  c.result == "         OK ");
        if (c.fault == sim::BootFault::NoRestart) {
            // A drive that answers no Modbus: Upload stays offered, as after
            // a failed search.
            page7().prepareFirmwarePage();
            EXPECT_TRUE(f.view.visible(C::Button_ProgramFirmware));
        }
        if (c.page == page::firmware) {
            // The line is the connection's again, and the page can be left.
            EXPECT_EQ(portLine(), std::make_pair(speed_t{B19200}, true));
            EXPECT_TRUE(f.view.visible(C::Button_back));
            EXPECT_TRUE(f.view.visible(C::Button_home));
            EXPECT_FALSE(f.view.visible(C::Button_Fw));
            EXPECT_TRUE(f.view.enabled(C::Button_SelectFwFile));
            EXPECT_TRUE(f.view.enabled(C::Button_bootMode));
        }
        f.form.navigation().goToPage(page::connection);
    }
}

TEST_F(FirmwarePageTest, AnImageThatCannotBeSentSendsNothingAndTouchesNoLine) {
    const auto file = [&](const std::string& name, std::vector<uint8_t> bytes) {
        const std::string path = imagePath + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    // 'S', '3', a count of 254, then 254 bytes: built at its size (a resize
    // draws GCC 12's false array-bounds warning at -O3).
    std::vector<uint8_t> tooLong(257, 0x11);
    tooLong[0] = 'S';
    tooLong[1] = '3';
    tooLong[2] = 254;
    // The image without its last byte (built at its size: a pop_back draws
    // the same false warning).
    const std::vector<uint8_t> cutShort(kImage.begin(), kImage.end() - 1);
    std::vector<uint8_t> strayLf = kImage;
    strayLf.insert(strayLf.begin() + 13, '\n');  // after the header record
    const std::vector<uint8_t> noEnd(kImage.begin(), kImage.end() - 8);
    std::vector<uint8_t> afterEnd = kImage;
    afterEnd.insert(afterEnd.end(), kImage.begin() + 13, kImage.begin() + 121);
    struct Case {
        std::string path;
        std::string result;
    };
    const Case cases[] = {
        {imagePath + ".missing", "         No file !"},
        {file(".254", tooLong), "         Record too long !"},
        {file(".short", cutShort), "         File cut short !"},
        {file(".text", {'\r', '\n', 'x'}), "         No record in file !"},
        {file(".large", std::vector<uint8_t>(100001, 'S')), "         File too large !"},
        {file(".lf", strayLf), "         Stray bytes in file !"},
        {file(".noend", noEnd), "         No end record !"},
        {file(".after", afterEnd), "         Record after the end !"},
    };
    sim::SimOptions o;
    o.baud = 19200;
    o.parity = sim::Parity::Odd;
    connectTo(o);
    f.form.navigation().Button_FwClick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        choose(c.path);
        page7().Button_bootModeClick();
        ASSERT_TRUE(f.view.visible(C::Button_ProgramFirmware));
        upload();
        EXPECT_EQ(result(), c.result);
        EXPECT_EQ(page(), page::firmware);
        EXPECT_TRUE(pauses.empty());
        EXPECT_TRUE(driver.records.empty());
        EXPECT_FALSE(f.view.visible(C::ProgressBar_Fw));
        EXPECT_EQ(portLine(), std::make_pair(speed_t{B19200}, true));
    }
}

TEST_F(FirmwarePageTest, UploadAndBootModeAreRefusedWhileAScheduleRuns) {
    connectTo({});
    f.form.navigation().Button_FwClick();
    choose(imagePath);
    page7().Button_bootModeClick();
    ASSERT_TRUE(f.view.visible(C::Button_ProgramFirmware));
    const int answered = f.sim->requestsAnswered();
    const int starts = f.sim->bootLoaderStarts();

    f.form.setScheduleRunning(true);
    for (auto press :
         {&FirmwarePage::Button_ProgramFirmwareClick, &FirmwarePage::Button_bootModeClick}) {
        f.view.setText(C::Label_ResultFirmware, "");
        (page7().*press)();
        EXPECT_EQ(result(), "         Schedule running !");
        // The schedule's port stays open and nothing went out.
        EXPECT_TRUE(f.link.isOpen(serial::SerialLink::activePort));
    }
    EXPECT_TRUE(driver.records.empty());
    EXPECT_EQ(f.sim->requestsAnswered(), answered);
    EXPECT_EQ(f.sim->bootLoaderStarts(), starts);
}

TEST_F(FirmwarePageTest, PressesDuringTheUploadDoNothing) {
    connectTo({});
    f.form.navigation().Button_FwClick();
    choose(imagePath);
    page7().Button_bootModeClick();
    int pressed = 0;
    f.view.onProcessEvents = [&] {
        if (!page7().uploading() || pressed++ > 0) return;
        page7().Button_ProgramFirmwareClick();
        page7().Button_bootModeClick();
        f.form.navigation().Button_backClick();
    };
    upload();
    f.view.onProcessEvents = nullptr;

    EXPECT_GT(pressed, 0);
    EXPECT_EQ(driver.records.size(), kRecords);
    EXPECT_EQ(f.sim->bootRecordsReceived(), static_cast<int>(kRecords));
    EXPECT_EQ(f.sim->bootLoaderStarts(), 1);
    EXPECT_EQ(page7().lastUpload().outcome, firmware::UploadOutcome::Ok);
    EXPECT_EQ(page(), page::connection);  // after the upload, not by BACK
}

TEST_F(FirmwarePageTest, ClosingDuringTheUploadAsksAndStopsAfterTheCurrentRecord) {
    connectTo({});
    f.form.navigation().Button_FwClick();
    choose(imagePath);
    page7().Button_bootModeClick();
    // After the second record: the user first keeps the window, then closes it.
    f.view.confirmAnswers = {false, true};
    std::vector<bool> mayClose;
    f.view.onProcessEvents = [&] {
        if (!page7().uploading() || driver.records.size() != 2 || mayClose.size() == 2) return;
        mayClose.push_back(f.form.FormCloseQuery());
        mayClose.push_back(f.form.FormCloseQuery());
        if (mayClose.back()) f.form.FormDestroy();
    };
    upload();

    EXPECT_EQ(mayClose, (std::vector<bool>{false, true}));
    ASSERT_EQ(f.view.questions.size(), 2u);
    EXPECT_EQ(f.view.questions[0], closeDuringUploadQuestion);
    EXPECT_EQ(page7().lastUpload().outcome, firmware::UploadOutcome::Stopped);
    EXPECT_EQ(driver.records.size(), 2u);
    EXPECT_EQ(f.sim->bootRecordsReceived(), 2);
    EXPECT_FALSE(f.link.isOpen(serial::SerialLink::activePort));
    // Without an upload the window closes without a question.
    EXPECT_TRUE(f.form.FormCloseQuery());
    EXPECT_EQ(f.view.questions.size(), 2u);
}

}  // namespace
}  // namespace selvane::form
