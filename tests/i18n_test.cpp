// The English/Italian texts put on a MemoryView: fixed texts, copies, translated item lists,
// unit captions by model, selector captions by selected item, information-text labels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "i18n/messages.h"
#include "i18n/texts.h"
#include "ui/memory_view.h"

namespace selvane::i18n {
namespace {

using ui::Control;
using ui::MemoryView;

struct Expected {
    Control control;
    const char* english;
    const char* italian;
};

// Spot checks typed independently of the table: accents, the spaces inside button texts,
// the apostrophe, and one row of every page.
const Expected kSpotChecks[] = {
    {Control::Label_status, "STATUS", "STATO"},
    {Control::Label_position, "Current position", "Posizione attuale"},
    {Control::Label_intTemp, "Internal temperature [°C]", "Temperatura interna [°C]"},
    {Control::Label4, "Alarm occurred", "Allarme in corso"},
    {Control::Label_reset1, "Alarm reset", "Reset allarmi"},
    {Control::Label10, "Axis not syncronized", "Asse non sincronizzato"},
    {Control::Label_pulsePerRev, "Dist. per revol. [pulse/rev]", "Distanza-giro [imp/giro]"},
    {Control::Button_advanced, "ADVANCED PARAMETERS   >", "PARAMETRI AVANZATI   >"},
    {Control::Button_normal, "<   NORMAL PARAMETERS", "<  PARAMETRI NORMALI"},
    {Control::Button_extended, "EXTENDED PARAMETERS   >", "PARAMETRI ESTESI  >"},
    {Control::Label_maxFoll, "Max following error", "Max errore d'inseguimento"},
    {Control::Label_startTorqTime, "Inrush current time [ms]", "Durata corr. di spunto [ms]"},
    {Control::Button_advanced_2, "<  ADVANCED PARAMETERS", "<  PARAMETRI AVANZATI"},
    {Control::Label_parityBit, "Parity bit", "Bit di Parità"},
    {Control::Label_connectionError, "Device not responding",
     "Errore di Connessione al dispositivo"},
    {Control::Label_SchedTemp6, "Waiting Time 6 [s]", "Tempo di attesa 6 [s]"},
    {Control::Button_clearSched, "CLEAR", "AZZERA"},
    {Control::Label_TempMot, "Motor", "Motore"},
    {Control::Label_TempElt, "Electronic", "Elettronica"},
    {Control::Label_info, "Status && Info ", "Stato e info "},
};

std::set<Control> controlsSetByLanguage() {
    std::set<Control> set;
    for (const Text& t : textTable()) set.insert(t.control);
    for (const Copy& c : copyTable()) set.insert(c.target);
    for (const UnitCaption& u : unitCaptions()) set.insert(u.control);
    for (const SelectorCaption& s : selectorCaptions()) set.insert(s.selector);
    return set;
}

std::vector<std::string> itemsOf(const char* const (&items)[2]) { return {items[0], items[1]}; }

TEST(LanguageTexts, ItalianThenEnglishSetEveryRow) {
    MemoryView view;
    for (Language language : {Language::Italian, Language::English}) {
        const bool italian = language == Language::Italian;
        applyTextTable(view, language);
        for (const Expected& e : kSpotChecks)
            EXPECT_EQ(view.text(e.control), italian ? e.italian : e.english)
                << ui::controlInfo(e.control).name;
        for (const Text& t : textTable())
            EXPECT_EQ(view.text(t.control), italian ? t.italian : t.english)
                << ui::controlInfo(t.control).name;
    }
}

// Every status and alarm label of the main and details pages, with the
// labels that repeat them, in both languages: the words of the drive's
// documentation, typed here and not taken from the text table.
TEST(LanguageTexts, EveryStatusAndAlarmLabelInBothLanguages) {
    // clang-format off
    const Expected labels[] = {
        {Control::Label_status,      "STATUS",                  "STATO"},
        {Control::Label_statDetails, "STATUS",                  "STATO"},
        {Control::Label_alarms,      "ALARMS",                  "ALLARMI"},
        {Control::Label1,            "Target not valid",        "Target non valido"},
        {Control::Label2,            "Axis in position",        "Asse in posizione"},
        {Control::Label3,            "Axis running",            "Asse in movimento"},
        {Control::Label4,            "Alarm occurred",          "Allarme in corso"},
        {Control::Label5,            "SW Limit switch +",       "Finecorsa SW+"},
        {Control::Label6,            "SW Limit switch -",       "Finecorsa SW-"},
        {Control::Label7,            "Invalid parameters",      "Dati macchina non validi"},
        {Control::Label8,            "Flash memory error",      "Errore memoria flash"},
        {Control::Label9,            "Following error",         "Errore di inseguimento"},
        {Control::Label10,           "Axis not syncronized",    "Asse non sincronizzato"},
        {Control::Label11,           "Target not valid",        "Target non valido"},
        {Control::Label12,           "Emergency",               "Emergenza"},
        {Control::Label13,           "Overcurrent",             "Sovracorrente"},
        {Control::Label14,           "Electr. Overtemp.",       "Sovratemp. elettron."},
        {Control::Label15,           "Under voltage",           "Sottotensione"},
        {Control::Label16,           "Watch dog",               "Watch dog"},
        {Control::Label17,           "Axis in position",        "Asse in posizione"},
        {Control::Label18,           "Axis enable",             "Asse abilitato"},
        {Control::Label19,           "SW Limit switch +",       "Finecorsa SW+"},
        {Control::Label20,           "SW Limit switch -",       "Finecorsa SW-"},
        {Control::Label21,           "Alarm occurred",          "Allarme in corso"},
        {Control::Label22,           "Axis running",            "Asse in movimento"},
        {Control::Label23,           "Executing a command",     "Comando in corso"},
        {Control::Label24,           "Target position reached", "Target raggiunto"},
        {Control::Label25,           "Button 1 Jog +",          "Pulsante 1 Jog +"},
        {Control::Label26,           "Button 1 Jog -",          "Pulsante 1 Jog -"},
        {Control::Label27,           "Preset error",            "Errore preset"},
        {Control::Label28,           "DAC saturation",          "Saturazione DAC"},
        {Control::Label29,           "INPUT 1",                 "INPUT 1"},
        {Control::Label30,           "INPUT 2",                 "INPUT 2"},
        {Control::Label31,           "INPUT 3",                 "INPUT 3"},
        {Control::Label39,           "over voltage",            "Sovratensione"},
        {Control::Label40,           "Motor Overtemp.",         "Sovratemp. motore"},
        {Control::Label41,           "Count error",             "Errore conteggio"},
        {Control::Label42,           "Hall sequence",           "Sequenza Hall"},
        {Control::Label_reset,       "Alarm reset",             "Reset allarmi"},
        {Control::Label_reset1,      "Alarm reset",             "Reset allarmi"},
        {Control::Label_watchdog,    "Watch dog",               "Watch dog"},
        {Control::Label_limit1,      "SW Limit switch +",       "Finecorsa SW+"},
        {Control::Label_limit0,      "SW Limit switch -",       "Finecorsa SW-"},
    };
    // clang-format on
    MemoryView view;
    for (Language language : {Language::Italian, Language::English, Language::Italian}) {
        const bool italian = language == Language::Italian;
        applyTextTable(view, language);
        applyCopies(view);
        for (const Expected& e : labels)
            EXPECT_EQ(view.text(e.control), italian ? e.italian : e.english)
                << ui::controlInfo(e.control).name << (italian ? " (Italian)" : " (English)");
    }
}

TEST(LanguageTexts, EachControlIsSetByOneRuleOnly) {
    // A control in two of the tables would have its text silently overwritten by the later step.
    std::set<Control> seen;
    auto once = [&seen](Control c) {
        EXPECT_TRUE(seen.insert(c).second) << ui::controlInfo(c).name << " is set twice";
    };
    for (const Text& t : textTable()) once(t.control);
    for (const Copy& c : copyTable()) once(c.target);
    for (const UnitCaption& u : unitCaptions()) once(u.control);
    for (const SelectorCaption& s : selectorCaptions()) once(s.selector);
    for (const Copy& c : copyTable()) EXPECT_TRUE(seen.contains(c.source));
}

TEST(LanguageTexts, UntranslatedControlsKeepTheirDesignText) {
    MemoryView view;
    applyTextTable(view, Language::Italian);
    applyUnitCaptions(view, Language::Italian, 1);
    applyCopies(view);
    applySelectorCaptions(view, Language::Italian);
    const std::set<Control> translated = controlsSetByLanguage();
    MemoryView fresh;
    for (int i = 0; i < ui::controlCount; ++i) {
        const auto c = static_cast<Control>(i);
        if (translated.contains(c)) continue;
        EXPECT_EQ(view.text(c), fresh.text(c)) << ui::controlInfo(c).name;
        EXPECT_EQ(view.items(c), fresh.items(c)) << ui::controlInfo(c).name;
    }
    // A few of them by value, as a user would read them.
    EXPECT_EQ(view.text(Control::Label_baudRate), "Baud rate [bit/s]");
    EXPECT_EQ(view.items(Control::ComboEdit_parityBit),
              (std::vector<std::string>{"NO PARITY", "ODD", "EVEN"}));
    EXPECT_EQ(view.items(Control::ComboEdit_watchdog), (std::vector<std::string>{"OFF", "ON"}));
    EXPECT_EQ(view.text(Control::LabelEmer), "emerg");
    EXPECT_EQ(view.text(Control::Label_mainAlarm), "A L A R M");
    EXPECT_EQ(view.text(Control::Label_SchedTarg3), "Target 3");
}

TEST(LanguageTexts, CopiesFollowTheirSourceInEachLanguage) {
    MemoryView view;
    struct Case {
        Language language;
        const char* limitPlus;
        const char* limitMinus;
        const char* statusHeading;
    };
    for (const Case& k :
         {Case{Language::Italian, "Finecorsa SW+", "Finecorsa SW-", "STATO"},
          Case{Language::English, "SW Limit switch +", "SW Limit switch -", "STATUS"}}) {
        applyTextTable(view, k.language);
        applyCopies(view);
        EXPECT_EQ(view.text(Control::Label_limit1), k.limitPlus);
        EXPECT_EQ(view.text(Control::Label19), k.limitPlus);
        EXPECT_EQ(view.text(Control::Label_limit0), k.limitMinus);
        EXPECT_EQ(view.text(Control::Label20), k.limitMinus);
        EXPECT_EQ(view.text(Control::Label_statDetails), k.statusHeading);
    }
    EXPECT_EQ(view.text(Control::Label11), "Target not valid");
    EXPECT_EQ(view.text(Control::Label17), "Axis in position");
    EXPECT_EQ(view.text(Control::Label21), "Alarm occurred");
    EXPECT_EQ(view.text(Control::Label22), "Axis running");
    EXPECT_EQ(view.text(Control::Label_watchdog), "Watch dog");

    // The copy takes what the source shows, not a fixed text.
    view.setText(Control::Label5, "changed");
    applyCopies(view);
    EXPECT_EQ(view.text(Control::Label_limit1), "changed");
}

TEST(LanguageTexts, SerialAuthorityCaptionsSwapLines) {
    MemoryView view;
    applyTextTable(view, Language::English);
    EXPECT_EQ(view.text(Control::Label32), "serial");
    EXPECT_EQ(view.text(Control::Label33), "enable");
    applyTextTable(view, Language::Italian);
    EXPECT_EQ(view.text(Control::Label32), "abilita");
    EXPECT_EQ(view.text(Control::Label33), "seriale");
}

TEST(UnitCaptions, RevolutionsOnlyForModelFour) {
    struct Case {
        int model;
        Language language;
        const char* speed;
        const char* workSpeed;
        const char* acceleration;
    };
    const Case cases[] = {
        {4, Language::English, "Speed [rpm]", "Work speed [rpm]", "Acceleration [rev/s²]"},
        {4, Language::Italian, "Velocità attuale [giri/m]", "Velocità di lavoro [giri/m]",
         "Accelerazione [giri/s²]"},
        {1, Language::English, "Speed [pulse/s]", "Work speed [pulse/s]",
         "Acceleration [pulse/s²]"},
        {1, Language::Italian, "Velocità attuale [imp/s]", "Velocità di lavoro [imp/s]",
         "Accelerazione [impulsi/s²]"},
        {-1, Language::English, "Speed [pulse/s]", "Work speed [pulse/s]",
         "Acceleration [pulse/s²]"},
        {0, Language::Italian, "Velocità attuale [imp/s]", "Velocità di lavoro [imp/s]",
         "Accelerazione [impulsi/s²]"},
        {5, Language::English, "Speed [pulse/s]", "Work speed [pulse/s]",
         "Acceleration [pulse/s²]"},
    };
    MemoryView view;
    for (const Case& k : cases) {
        applyUnitCaptions(view, k.language, k.model);
        EXPECT_EQ(view.text(Control::Label_Speed), k.speed) << "model " << k.model;
        EXPECT_EQ(view.text(Control::Label_workSpeed), k.workSpeed) << "model " << k.model;
        EXPECT_EQ(view.text(Control::Label_acceleration), k.acceleration) << "model " << k.model;
    }
    // Identifying a model-4 drive and then a model-1 drive turns every caption back to pulses.
    applyUnitCaptions(view, Language::English, 4);
    EXPECT_EQ(view.text(Control::Label_jogSpeed), "Jog speed [rpm]");
    EXPECT_EQ(view.text(Control::Label_deceleration), "Deceleration [rev/s²]");
    applyUnitCaptions(view, Language::English, 1);
    EXPECT_EQ(view.text(Control::Label_jogSpeed), "Jog speed [pulse/s]");
    EXPECT_EQ(view.text(Control::Label_deceleration), "Deceleration [pulse/s²]");
}

TEST(SelectorCaptions, FollowTheSelectedItemAndTheLanguage) {
    struct Case {
        Control selector;
        int index;
        Language language;
        const char* caption;
    };
    const Case cases[] = {
        {Control::ComboEdit_countDir, 1, Language::Italian, "Antioraria"},
        {Control::ComboEdit_countDir, 1, Language::English, "CCW"},
        {Control::ComboEdit_countDir, 0, Language::Italian, "Oraria"},
        {Control::ComboEdit_countDir, -1, Language::English, "CW"},
        {Control::ComboEdit_disabilitaFreno, 1, Language::Italian, "DISABILITATO"},
        {Control::ComboEdit_disabilitaFreno, -1, Language::Italian, "ABILITATO"},
        {Control::ComboEdit_disabilitaFreno, 0, Language::English, "ENABLED"},
        {Control::ComboEdit_Coppia, 1, Language::English, "ACTIVE"},
        {Control::ComboEdit_Coppia, 0, Language::Italian, "DISATTIVATO"},
        {Control::ComboEdit_Coppia, -1, Language::English, "RELEASED"},
    };
    for (const Case& k : cases) {
        MemoryView view;
        rebuildItemLists(view, k.language);
        view.setItemIndex(k.selector, k.index);
        view.setText(k.selector, "stale");
        applySelectorCaptions(view, k.language);
        EXPECT_EQ(view.text(k.selector), k.caption)
            << ui::controlInfo(k.selector).name << " item " << k.index;
    }
}

TEST(SelectorCaptions, LanguageChangeKeepsTheChosenDirection) {
    MemoryView view;
    applyTextTable(view, Language::English);
    view.setItemIndex(Control::ComboEdit_countDir, 1);
    ASSERT_EQ(view.text(Control::ComboEdit_countDir), "CCW");

    applyTextTable(view, Language::Italian);
    EXPECT_EQ(view.itemIndex(Control::ComboEdit_countDir), 1);
    applySelectorCaptions(view, Language::Italian);
    EXPECT_EQ(view.text(Control::ComboEdit_countDir), "Antioraria");

    applyTextTable(view, Language::English);
    applySelectorCaptions(view, Language::English);
    EXPECT_EQ(view.text(Control::ComboEdit_countDir), "CCW");
}

TEST(ItemLists, RebuildKeepsIndicesMeaningful) {
    MemoryView view;
    for (const ItemList& list : itemLists()) view.setItemIndex(list.selector, 1);  // design items
    for (Language language : {Language::Italian, Language::English}) {
        rebuildItemLists(view, language);
        for (const ItemList& list : itemLists()) {
            const auto& items = language == Language::Italian ? list.italian : list.english;
            EXPECT_EQ(view.items(list.selector), itemsOf(items));
            EXPECT_EQ(view.itemIndex(list.selector), 1) << ui::controlInfo(list.selector).name;
        }
    }
    // Item 0 and item 1 mean the same choice in both languages.
    rebuildItemLists(view, Language::Italian);
    EXPECT_EQ(view.items(Control::ComboEdit_countDir),
              (std::vector<std::string>{"Oraria", "Antioraria"}));
    EXPECT_EQ(view.items(Control::ComboEdit_Coppia),
              (std::vector<std::string>{"DISATTIVATO", "ATTIVO"}));
    EXPECT_EQ(view.items(Control::ComboEdit_disabilitaFreno),
              (std::vector<std::string>{"ABILITATO", "DISABILITATO"}));
    // The English lists are the window's own design items.
    MemoryView fresh;
    for (const ItemList& list : itemLists())
        EXPECT_EQ(fresh.items(list.selector), itemsOf(list.english))
            << ui::controlInfo(list.selector).name;
}

TEST(InfoLabels, ExactTextsAlignedInBothLanguages) {
    const InfoLabels& en = infoLabels(Language::English);
    const InfoLabels& it = infoLabels(Language::Italian);
    EXPECT_STREQ(en.model, "Model       : ");
    EXPECT_STREQ(en.gearRatio, "Gear ratio  : ");
    EXPECT_STREQ(en.fieldbus, "Interface   : ");
    EXPECT_STREQ(it.model, "Modello     : ");
    EXPECT_STREQ(it.gearRatio, "Riduzione   : ");
    EXPECT_STREQ(it.fieldbus, "Interfaccia : ");
    for (const InfoLabels* labels : {&en, &it}) {
        EXPECT_STREQ(labels->hwVersion, "HW Version: ");
        EXPECT_STREQ(labels->swVersion, "SW Version: ");
        EXPECT_STREQ(labels->revisionLine, "Interf. Rev. V3.1.0.3");
        // The values of the first three lines start in one column.
        EXPECT_EQ(std::string(labels->model).size(), std::string(labels->gearRatio).size());
        EXPECT_EQ(std::string(labels->model).size(), std::string(labels->fieldbus).size());
    }
}

}  // namespace
}  // namespace selvane::i18n

namespace selvane::i18n {
namespace {

// The %1, %2 ... a message template uses.
std::set<char> placeholders(const std::string& text) {
    std::set<char> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') found.insert(text[i + 1]);
    return found;
}

// Every message in both languages, each translation carrying the same
// arguments, so that no language drops a path or a line number.
TEST(Messages, EveryMessageInBothLanguagesWithTheSameArguments) {
    std::set<Message> seen;
    for (const MessageText& m : messageTable()) {
        SCOPED_TRACE(m.english);
        EXPECT_TRUE(seen.insert(m.message).second) << "a message listed twice";
        EXPECT_NE(std::string(m.english), "");
        EXPECT_NE(std::string(m.italian), "");
        EXPECT_EQ(placeholders(m.english), placeholders(m.italian));
    }
    for (int i = 0; i <= static_cast<int>(Message::commandNotConfirmed); ++i)
        EXPECT_TRUE(seen.count(static_cast<Message>(i))) << "message " << i << " has no texts";
}

TEST(Messages, ArgumentsReplaceTheirPlaceholdersOnce) {
    EXPECT_EQ(format("%2 then %1, %3", {"a", "b"}), "b then a, %3");
    EXPECT_EQ(format("file %1", {"100%1 sure"}), "file 100%1 sure");
    EXPECT_EQ(message(Language::Italian, Message::fileProblem, {"3", "YES o NO"}),
              "riga 3: atteso YES o NO");
}

}  // namespace
}  // namespace selvane::i18n
