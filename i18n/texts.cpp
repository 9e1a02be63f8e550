#include "i18n/texts.h"

#include <string>
#include <vector>

namespace selvane::i18n {
namespace {

using ui::Control;

// Every translated fixed text, by page. The English column also replaces the texts the window
// is built with, so both languages are set from here.
// clang-format off
constexpr Text kTexts[] = {
    // Main page
    {Control::Label_position,         "Current position", "Posizione attuale"},
    {Control::Label_targPosition,     "Target position", "Posizione target"},
    {Control::Label_current,          "Current [mA]", "Corrente attuale [mA]"},
    {Control::Label_intTemp,          "Internal temperature [°C]", "Temperatura interna [°C]"},
    {Control::Label32,                "serial", "abilita"},
    {Control::Label33,                "enable", "seriale"},
    {Control::Label_status,           "STATUS", "STATO"},
    {Control::Label1,                 "Target not valid", "Target non valido"},
    {Control::Label2,                 "Axis in position", "Asse in posizione"},
    {Control::Label3,                 "Axis running", "Asse in movimento"},
    {Control::Label4,                 "Alarm occurred", "Allarme in corso"},
    {Control::Label5,                 "SW Limit switch +", "Finecorsa SW+"},
    {Control::Label6,                 "SW Limit switch -", "Finecorsa SW-"},
    {Control::Label_reset,            "Alarm reset", "Reset allarmi"},
    // Connection page: the drives on a line
    {Control::Button_findDrives,      "Find drives on this line", "Trova gli azionamenti"},
    {Control::Label_findNodes,        "Nodes", "Nodi"},
    {Control::Label_findTo,           "to", "a"},
    {Control::Label_findAllLines,     "Every speed and parity", "Ogni velocità e parità"},
    {Control::Button_findStart,       "SCAN", "CERCA"},
    {Control::Button_findCancel,      "CANCEL", "ANNULLA"},
    {Control::Button_findUse,         "USE THIS DRIVE", "USA QUESTO"},
    {Control::Button_findClose,       "CLOSE", "CHIUDI"},
    // Live plot and traffic log
    {Control::Button_plot,            "PLOT", "GRAFICO"},
    {Control::Label_plotPosition,     "Position", "Posizione"},
    {Control::Label_plotSpeed,        "Speed", "Velocità"},
    {Control::Label_plotCurrent,      "Current", "Corrente"},
    {Control::Label_plotTempMot,      "Motor temp.", "Temp. motore"},
    {Control::Label_plotTempElt,      "Electronics temp.", "Temp. elettronica"},
    {Control::Button_plotClose,       "CLOSE", "CHIUDI"},
    {Control::Button_plotRange,       "SET", "IMPOSTA"},
    {Control::Button_plotAuto,        "AUTO", "AUTO"},
    {Control::Button_plotSnapshot,    "SNAPSHOT…", "IMMAGINE…"},
    {Control::Button_traffic,         "TRAFFIC", "TRAFFICO"},
    {Control::Label_trafficFailures,  "Failures only", "Solo errori"},
    {Control::Label_trafficWrites,    "Writes only", "Solo scritture"},
    {Control::Button_trafficSave,     "SAVE…", "SALVA…"},
    {Control::Button_trafficClose,    "CLOSE", "CHIUDI"},
    // Details page
    {Control::Label_alarms,           "ALARMS", "ALLARMI"},
    {Control::Label7,                 "Invalid parameters", "Dati macchina non validi"},
    {Control::Label8,                 "Flash memory error", "Errore memoria flash"},
    {Control::Label9,                 "Following error", "Errore di inseguimento"},
    {Control::Label10,                "Axis not syncronized", "Asse non sincronizzato"},
    {Control::Label12,                "Emergency", "Emergenza"},
    {Control::Label13,                "Overcurrent", "Sovracorrente"},
    {Control::Label14,                "Electr. Overtemp.", "Sovratemp. elettron."},
    {Control::Label15,                "Under voltage", "Sottotensione"},
    {Control::Label16,                "Watch dog", "Watch dog"},
    {Control::Label18,                "Axis enable", "Asse abilitato"},
    {Control::Label39,                "over voltage", "Sovratensione"},
    {Control::Label40,                "Motor Overtemp.", "Sovratemp. motore"},
    {Control::Label41,                "Count error", "Errore conteggio"},
    {Control::Label42,                "Hall sequence", "Sequenza Hall"},
    {Control::Label23,                "Executing a command", "Comando in corso"},
    {Control::Label24,                "Target position reached", "Target raggiunto"},
    {Control::Label25,                "Button 1 Jog +", "Pulsante 1 Jog +"},
    {Control::Label26,                "Button 1 Jog -", "Pulsante 1 Jog -"},
    {Control::Label27,                "Preset error", "Errore preset"},
    {Control::Label28,                "DAC saturation", "Saturazione DAC"},
    {Control::Label29,                "INPUT 1", "INPUT 1"},
    {Control::Label30,                "INPUT 2", "INPUT 2"},
    {Control::Label31,                "INPUT 3", "INPUT 3"},
    {Control::Label_reset1,           "Alarm reset", "Reset allarmi"},
    // Normal parameters page
    {Control::Label_pulsePerRev,      "Dist. per revol. [pulse/rev]", "Distanza-giro [imp/giro]"},
    {Control::Label_preset,           "Preset value", "Valore di preset"},
    {Control::Button_Preset,          "EXECUTE", "ESEGUI"},
    {Control::Button_saveSetup,       "Save setup…", "Salva setup…"},
    {Control::Button_restoreSetup,    "Restore setup…", "Carica setup…"},
    {Control::Button_saveSetupAdv,    "Save setup…", "Salva setup…"},
    {Control::Button_restoreSetupAdv, "Restore setup…", "Carica setup…"},
    {Control::Label_Incremental,      "Incremental JOG", "JOG Incrementale"},
    {Control::Label_JogStepLenght,    "Jog step lenght", "Ampiezza passo JOG"},
    {Control::Label_countDir,         "Counting direction", "Direzione conteggio"},
    {Control::Label_deltaSpacePos,    "Positive delta space", "Delta spazio positivo"},
    {Control::Label_deltaSpaceNeg,    "Negative delta space", "Delta spazio negativo"},
    {Control::Button_advanced,        "ADVANCED PARAMETERS   >", "PARAMETRI AVANZATI   >"},
    // Advanced parameters page
    {Control::Label_maxFoll,          "Max following error", "Max errore d'inseguimento"},
    {Control::Label_posWinTime,       "Position window time [ms]", "Tempo asse in tolleranza [ms]"},
    {Control::Label_posWin,           "Position window", "Tolleranza di posizione"},
    {Control::Label_gearRatio,        "Gear ratio", "Rapporto di riduzione"},
    {Control::Label_kpPosLoop,        "Kp position loop", "Kp anello di posizione"},
    {Control::Label_kiPosLoop,        "Ki position loop", "Ki anello di posizione"},
    {Control::Label_startTorqTime,    "Inrush current time [ms]", "Durata corr. di spunto [ms]"},
    {Control::Label_startTorq,        "Inrush current [mA]", "Corrente di spunto [mA]"},
    {Control::Label_maxCurr,          "Max current [mA]", "Corrente massima [mA]"},
    {Control::Label_kpCurr,           "Kp current loop", "Kp anello di corrente"},
    {Control::Label_kiCurr,           "Ki current loop", "Ki anello di corrente"},
    {Control::Label_disabilitaFreno,  "Auto brake", "Freno automatico"},
    {Control::Label_Coppia,           "Axis torque", "Asse in coppia"},
    {Control::Button_normal,          "<   NORMAL PARAMETERS", "<  PARAMETRI NORMALI"},
    {Control::Button_extended,        "EXTENDED PARAMETERS   >", "PARAMETRI ESTESI  >"},
    // Extended parameters page
    {Control::Button_normal_2,        "NORMAL PARAMETERS  >", "PARAMETRI NORMALI  >"},
    {Control::Button_advanced_2,      "<  ADVANCED PARAMETERS", "<  PARAMETRI AVANZATI"},
    // Connection page
    {Control::Label_SelectCOM,        "Select COM port", "Selezionare porta COM"},
    {Control::Label_parityBit,        "Parity bit", "Bit di Parità"},
    {Control::Label_nodeID,           "Node ID [1-247]", "Indirizzo nodo [1-247]"},
    {Control::Label_connectionError,  "Device not responding",
                                      "Errore di Connessione al dispositivo"},
    {Control::Label_comError,         "Error opening COM", "Errore apertura porta COM"},
    {Control::Label_noSelectError,    "Select COM port", "Selezionare porta COM"},
    {Control::Label_idError,          "Node ID error", "Errore ID dispositivo"},
    // Schedule page
    {Control::Label_SchedTemp1,       "Waiting Time 1 [s]", "Tempo di attesa 1 [s]"},
    {Control::Label_SchedTemp2,       "Waiting Time 2 [s]", "Tempo di attesa 2 [s]"},
    {Control::Label_SchedTemp3,       "Waiting Time 3 [s]", "Tempo di attesa 3 [s]"},
    {Control::Label_SchedTemp4,       "Waiting Time 4 [s]", "Tempo di attesa 4 [s]"},
    {Control::Label_SchedTemp5,       "Waiting Time 5 [s]", "Tempo di attesa 5 [s]"},
    {Control::Label_SchedTemp6,       "Waiting Time 6 [s]", "Tempo di attesa 6 [s]"},
    {Control::Label_schedLoop,        "Loop sequence", "Sequenza ciclica"},
    {Control::Button_saveSched,       "SAVE", "SALVA"},
    {Control::Button_openSched,       "LOAD", "CARICA"},
    {Control::Button_clearSched,      "CLEAR", "AZZERA"},
    // Details page: the alarm history
    {Control::Button_saveAlarms,      "SAVE CSV", "SALVA CSV"},
    // Captions under the two temperatures of the main page
    {Control::Label_TempMot,          "Motor", "Motore"},
    {Control::Label_TempElt,          "Electronic", "Elettronica"},
    // Hover hints: the captions shown under or over the round tool buttons, and the text of
    // every button that shows only a symbol (its tooltip)
    {Control::Label_Fw,               "Firmware", "Firmware"},
    {Control::Label_setup,            "Setup", "Parametri"},
    {Control::Label_sched,            "Schedule", "Sequenza"},
    {Control::Label_info,             "Status && Info ", "Stato e info "},
    {Control::Button_home,            "Main page", "Pagina principale"},
    {Control::Button_back,            "Back", "Indietro"},
    {Control::Button_setup,           "Setup: the drive's parameters", "Parametri dell'azionamento"},
    {Control::Button_schedule,        "Schedule of moves", "Sequenza di movimenti"},
    {Control::Button_Fw,              "Firmware upload", "Caricamento firmware"},
    {Control::Button_details,         "Status && Info: every status and alarm bit",
                                      "Stato e info: tutti i bit di stato e di allarme"},
    {Control::Button_reset,           "Alarm reset", "Reset allarmi"},
    {Control::Button_reset1,          "Alarm reset", "Reset allarmi"},
    {Control::Button_emergency,       "Emergency stop", "Arresto di emergenza"},
    {Control::Button_addSchedule,     "Add a step", "Aggiungi un passo"},
    {Control::Button_removeSchedule,  "Remove the last step", "Togli l'ultimo passo"},
    {Control::Button_schedStart,      "Start the schedule", "Avvia la sequenza"},
    {Control::Button_schedStop,       "Stop the schedule", "Ferma la sequenza"},
    {Control::Button_SelectFwFile,    "Select file", "Scegli il file"},
    {Control::Button_bootMode,        "Boot mode", "Modalità boot"},
    {Control::Button_ProgramFirmware, "Upload", "Carica"},
};
// clang-format on

constexpr Copy kCopies[] = {
    {Control::Label_status, Control::Label_statDetails},
    {Control::Label1, Control::Label11},
    {Control::Label2, Control::Label17},
    {Control::Label5, Control::Label19},
    {Control::Label5, Control::Label_limit1},
    {Control::Label6, Control::Label20},
    {Control::Label6, Control::Label_limit0},
    {Control::Label4, Control::Label21},
    {Control::Label3, Control::Label22},
    {Control::Label16, Control::Label_watchdog},
};

constexpr ItemList kItemLists[] = {
    {Control::ComboEdit_disabilitaFreno, {"ENABLED", "DISABLED"}, {"ABILITATO", "DISABILITATO"}},
    {Control::ComboEdit_Coppia, {"RELEASED", "ACTIVE"}, {"DISATTIVATO", "ATTIVO"}},
    {Control::ComboEdit_countDir, {"CW", "CCW"}, {"Oraria", "Antioraria"}},
};

constexpr UnitCaption kUnitCaptions[] = {
    {Control::Label_Speed, "Speed [rpm]", "Velocità attuale [giri/m]",  //
     "Speed [pulse/s]", "Velocità attuale [imp/s]"},
    {Control::Label_workSpeed, "Work speed [rpm]", "Velocità di lavoro [giri/m]",  //
     "Work speed [pulse/s]", "Velocità di lavoro [imp/s]"},
    {Control::Label_jogSpeed, "Jog speed [rpm]", "Velocità JOG [giri/m]",  //
     "Jog speed [pulse/s]", "Velocità JOG [imp/s]"},
    {Control::Label_acceleration, "Acceleration [rev/s²]", "Accelerazione [giri/s²]",  //
     "Acceleration [pulse/s²]", "Accelerazione [impulsi/s²]"},
    {Control::Label_deceleration, "Deceleration [rev/s²]", "Decelerazione [giri/s²]",  //
     "Deceleration [pulse/s²]", "Decelerazione [impulsi/s²]"},
};

constexpr SelectorCaption kSelectorCaptions[] = {
    {Control::ComboEdit_disabilitaFreno, "DISABLED", "DISABILITATO", "ENABLED", "ABILITATO"},
    {Control::ComboEdit_Coppia, "ACTIVE", "ATTIVO", "RELEASED", "DISATTIVATO"},
    {Control::ComboEdit_countDir, "CCW", "Antioraria", "CW", "Oraria"},
};

// The three first labels are padded to one width so that the values line up.
constexpr InfoLabels kInfoEnglish = {"Model       : ", "Gear ratio  : ", "Interface   : ",
                                     "HW Version: ",   "SW Version: ",   "Interf. Rev. V3.1.0.3"};
constexpr InfoLabels kInfoItalian = {"Modello     : ", "Riduzione   : ", "Interfaccia : ",
                                     "HW Version: ",   "SW Version: ",   "Interf. Rev. V3.1.0.3"};

}  // namespace

Language languageOf(int italianLanguage) {
    return italianLanguage == 1 ? Language::Italian : Language::English;
}

const char* inLanguage(Language language, const char* english, const char* italian) {
    return language == Language::Italian ? italian : english;
}

std::span<const Text> textTable() { return kTexts; }
std::span<const Copy> copyTable() { return kCopies; }
std::span<const ItemList> itemLists() { return kItemLists; }
std::span<const UnitCaption> unitCaptions() { return kUnitCaptions; }
std::span<const SelectorCaption> selectorCaptions() { return kSelectorCaptions; }

const InfoLabels& infoLabels(Language language) {
    return language == Language::Italian ? kInfoItalian : kInfoEnglish;
}

void rebuildItemLists(ui::View& view, Language language) {
    for (const ItemList& list : kItemLists) {
        const auto& items = language == Language::Italian ? list.italian : list.english;
        view.setItems(list.selector, {items[0], items[1]});
    }
}

void applyTexts(ui::View& view, Language language) {
    for (const Text& t : kTexts) {
        view.setText(t.control, inLanguage(language, t.english, t.italian));
    }
}

void applyTextTable(ui::View& view, Language language) {
    rebuildItemLists(view, language);
    applyTexts(view, language);
}

void applyUnitCaptions(ui::View& view, Language language, int modelIndex) {
    const bool revolutions = usesRevolutions(modelIndex);
    for (const UnitCaption& u : kUnitCaptions) {
        const char* caption = revolutions
                                  ? inLanguage(language, u.revolutionsEnglish, u.revolutionsItalian)
                                  : inLanguage(language, u.pulsesEnglish, u.pulsesItalian);
        view.setText(u.control, caption);
    }
}

void applyCopies(ui::View& view) {
    for (const Copy& c : kCopies) view.setText(c.target, view.text(c.source));
}

void applySelectorCaptions(ui::View& view, Language language) {
    for (const SelectorCaption& s : kSelectorCaptions) {
        const bool item1 = view.itemIndex(s.selector) == 1;
        view.setText(s.selector, item1 ? inLanguage(language, s.item1English, s.item1Italian)
                                       : inLanguage(language, s.otherEnglish, s.otherItalian));
    }
}

}  // namespace selvane::i18n
