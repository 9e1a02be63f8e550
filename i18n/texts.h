#pragma once
// The English and Italian texts of the window, as data keyed by control, and the small steps
// that put them on a View. A language change is, in this order: rebuild the three translated
// item lists, set every text of the text table, set the unit captions for the identified model,
// copy the texts that repeat another control's text, then set the three selector captions from
// their selected items (and rebuild the information text with infoLabels()). The window logic
// runs these steps; each one here touches the window only through the View.
#include <span>

#include "i18n/language.h"
#include "ui/control.h"
#include "ui/view.h"

namespace selvane::i18n {

// The language flag of the window: 1 selects Italian, any other value English.
Language languageOf(int italianLanguage);

// Picks one of the two texts of a row.
const char* inLanguage(Language language, const char* english, const char* italian);

struct Text {
    ui::Control control;
    const char* english;
    const char* italian;
};

// The target takes the text the source shows at that moment.
struct Copy {
    ui::Control source;
    ui::Control target;
};

// A two-item selector whose items are translated; item i means the same in both languages.
struct ItemList {
    ui::Control selector;
    const char* english[2];
    const char* italian[2];
};

// Speed and acceleration captions: model 4 counts in revolutions, every other model
// (and no model, -1) in pulses. The value shown is never converted, only its caption.
struct UnitCaption {
    ui::Control control;
    const char* revolutionsEnglish;
    const char* revolutionsItalian;
    const char* pulsesEnglish;
    const char* pulsesItalian;
};

// The text shown in a closed selector, by its selected item: item 1, or anything else.
struct SelectorCaption {
    ui::Control selector;
    const char* item1English;
    const char* item1Italian;
    const char* otherEnglish;
    const char* otherItalian;
};

// Labels of the information text (model line and drive information block).
struct InfoLabels {
    const char* model;
    const char* gearRatio;
    const char* fieldbus;  // the interface line
    const char* hwVersion;
    const char* swVersion;
    const char* revisionLine;
};

std::span<const Text> textTable();
std::span<const Copy> copyTable();
std::span<const ItemList> itemLists();
std::span<const UnitCaption> unitCaptions();
std::span<const SelectorCaption> selectorCaptions();
const InfoLabels& infoLabels(Language language);

constexpr int revolutionModel = 4;
inline bool usesRevolutions(int modelIndex) { return modelIndex == revolutionModel; }

// Replaces the items of the three translated selectors; the selected index is kept.
void rebuildItemLists(ui::View& view, Language language);
// Sets the text of every control of the text table, in table order.
void applyTexts(ui::View& view, Language language);
// rebuildItemLists, then applyTexts.
void applyTextTable(ui::View& view, Language language);
void applyUnitCaptions(ui::View& view, Language language, int modelIndex);
void applyCopies(ui::View& view);
// Sets the three selector texts from their selected item index.
void applySelectorCaptions(ui::View& view, Language language);

}  // namespace selvane::i18n
