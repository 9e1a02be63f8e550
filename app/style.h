#pragma once
// The window's visual style: one light theme, set once on the application.
class QApplication;
class QString;

namespace selvane::app::style {

// Colours as #RRGGBB text, usable by QColor and inside the style sheet.
inline constexpr const char* accent = "#1f6fd1";
inline constexpr const char* accentDark = "#1656a6";
inline constexpr const char* accentLight = "#8cb8ec";
inline constexpr const char* text = "#2b3038";
inline constexpr const char* mutedText = "#5d6673";
inline constexpr const char* disabledText = "#a3aab4";
inline constexpr const char* disabledBackground = "#e3e6eb";
inline constexpr const char* border = "#c8cdd5";
inline constexpr const char* glyph = "#34506f";
inline constexpr const char* logoText = "#1d2b3d";
inline constexpr const char* switchOff = "#c4c9d1";
// The ring of the control that has the keyboard focus.
inline constexpr const char* focus = "#e8a000";

// The font family of every control (a sans serif that is always there).
QString fontFamily();
// The monospaced family of the drive information texts.
QString monospaceFamily();

// The style sheet of the whole application.
QString styleSheet();

// Font, style and palette for the application; call once after QApplication exists.
void apply(QApplication& app);

}  // namespace selvane::app::style
