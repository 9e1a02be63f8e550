#pragma once
// The window's logic, without a toolkit. Event handlers keep the names of
// their control and event (Button_enterCOMClick, Timer1Timer); the real window
// only forwards its widgets' signals to them. The program-wide state lives in
// the small structs below, owned here and reached through this object.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drive/drive_link.h"
#include "drive/identification.h"
#include "drive/identity.h"
#include "ui/view.h"

namespace selvane::ui {

// Page codes.
namespace page {
constexpr int connection = 1;
constexpr int main = 2;
constexpr int setup = 3;
constexpr int advancedSetup = 4;
constexpr int details = 5;
constexpr int schedule = 6;
constexpr int firmware = 7;
constexpr int extendedSetup = 8;
}  // namespace page

// The panel shown for each page code 1..8.
Control pagePanel(int pageCode);

// System language identifiers: Italian as used in Italy selects the Italian
// texts, every other language (other Italian variants included) English.
constexpr int languageItalianItaly = 1040;
// Maps a locale name ("it_IT.UTF-8", "it_CH", "en_GB") to its language id.
int languageIdForLocale(const std::string& localeName);

struct PageState {
    int currentPage = page::connection;
    int previousPage = page::connection;
};

// The integer grid of every page, recomputed on resize; divisions truncate.
struct LayoutMetrics {
    int windowWidth = 800;
    int windowHeight = 480;
    int layoutWidth = 0;
    int margin = 0;
    int col1 = 0;
    int col2 = 0;
    int comColumn = 0;
    int jogColumn = 0;
    int statusX = 0;
    int statusWidth = 0;
    int fieldWidth = 0;
    int valueWidth = 0;
    int pageTop = 60;
    int pageHeight = 0;
    std::array<int, 5> gridLabelY{};
    std::array<int, 5> gridFieldY{};
    std::array<int, 5> mainLabelY{};
    std::array<int, 5> mainFieldY{};
    int statusHeight = 0;
};

struct ConnectionState {
    std::array<uint32_t, 2> baudRates{9600, 19200};
    int32_t parityIndex = 0;
    uint8_t connectFailed = 0;
    std::vector<std::string> portList;
    bool searchRunning = false;
};

// Lost-drive bookkeeping of the polling.
struct PollState {
    bool commLost = false;
    int pollSlot = 0;
    int32_t reconnectFailures = 0;
};

struct FormSettings {
    // The maker's web site, opened by the logo.
    std::string webSiteAddress = "https://www.selvane.example";
    // A port listed first in the port choice and selected at start (the
    // simulated drive's), empty for none.
    std::string pinnedPort;
};

// Lists the machine's serial ports (names or paths that openPort accepts).
using PortEnumerator = std::function<std::vector<std::string>()>;

class MainForm : private drive::IdentifyObserver {
public:
    MainForm(View& view, drive::DriveLink& link, FormSettings settings, PortEnumerator ports);

    View& view;
    drive::DriveLink& link;
    FormSettings settings;
    drive::DeviceIdentity identity;
    PageState pages;
    LayoutMetrics metrics;
    ConnectionState connection;
    PollState poll;
    int32_t italianLanguage = 0;
    int32_t scheduleStepCount = 1;
    bool scheduleRunning = false;

    // Start-up and shutdown.
    void FormCreate(int systemLanguageId);
    void FormDestroy();
    void initEditFields();

    // Navigation.
    int showPage(int pageCode);
    void Button_setupClick();
    void Button_normalClick();
    void Button_advancedClick();
    void Button_extendedClick();
    void Button_detailsClick();
    void Button_scheduleClick();
    void Button_FwClick();
    void Button_homeClick();
    void Button_backClick();

    // Connection page.
    std::vector<std::string> enumeratePorts();
    void refreshComList();
    void fillComList();
    void disconnect();
    int32_t connect();
    int32_t validateNodeId();
    void Button_enterCOMClick();
    void ComboEdit_COMPortsMouseMove();

    // Identification as the window shows it.
    int32_t identifyDrive();
    int32_t reconnectDrive();
    void buildInfoText();
    void applyDeviceProfile();

    // Layout.
    void FormResize();
    // Recomputes the metrics for the stored window size; true when a group of
    // them changed (the window was at least the design size in a direction).
    bool computeMetrics();
    void layoutWindow();
    void PlaceScheduleButtons();
    void HideStepMarks();

    // Hover hints and the logo.
    void hideHints();
    void Button_resetMouseEnter();
    void Button_reset1MouseEnter();
    void Button_detailsMouseEnter();
    void Button_FwMouseEnter();
    void Button_setupMouseEnter();
    void Button_scheduleMouseEnter();
    void Button_resetMouseLeave();
    void Button_detailsMouseLeave();
    void Button_FwMouseLeave();
    void Button_setupMouseLeave();
    void Button_scheduleMouseLeave();
    void ApriSitoSelvane();
    void EvidenziaLink();
    void NormalizzaLink();

    // Languages and units.
    void applyLanguage();
    void refreshSelectorCaptions();
    void Image_flagITClick();
    void Image_flagENClick();

    // Timers.
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer_HintTimer();

private:
    void showGearRatio(const std::string& text) override;
    void profileApplied() override;
    void showHint(Control button, Control caption, int shift);
    void searchDrive();

    PortEnumerator ports_;
};

}  // namespace selvane::ui
