#include "app/style.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

namespace selvane::app::style {
namespace {

QString firstInstalled(const QStringList& families, const QString& fallback) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : families)
        if (installed.contains(f, Qt::CaseInsensitive)) return f;
    return fallback;
}

}  // namespace

QString fontFamily() {
    static const QString family =
        firstInstalled({QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans"),
                        QStringLiteral("DejaVu Sans")},
                       QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    return family;
}

QString monospaceFamily() {
    static const QString family =
        firstInstalled({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                        QStringLiteral("Liberation Mono")},
                       QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    return family;
}

QString styleSheet() {
    // Sizes of text are in points, so the window reads the same at any scaling;
    // the geometry itself comes from the window logic in device-independent pixels.
    QString css = QStringLiteral(R"(
#Form1 { background: #ffffff; }
QFrame[role="page"] { background: #f4f6f9; border: none; border-top: 1px solid #e1e5ea; }
QFrame[role="box"] { background: #ffffff; border: 1px solid #dde2e8; border-radius: 10px; }

QLabel { color: @text; background: transparent; }
QLabel[role="heading"] { font-weight: bold; color: @text; }
QLabel[role="caption"] { color: @muted; font-size: 8pt; }
QLabel[role="error"] { color: #c62828; font-weight: bold; }
QLabel[role="banner"] { color: #d32f2f; font-weight: bold; letter-spacing: 1px; }
QLabel[role="hint"] { background: #2b3038; color: #ffffff; border-radius: 4px; font-size: 8pt; }
QLabel[role="info"] { color: @text; }
QLabel[role="infoBlock"], QPlainTextEdit[role="infoBlock"] {
    color: @text; background: #ffffff; border: 1px solid #dde2e8; border-radius: 8px; padding: 6px;
}

QLineEdit, QSpinBox, QComboBox {
    background: #ffffff; color: @text; border: 1px solid @border; border-radius: 6px;
    padding: 0px 8px; selection-background-color: @accent; selection-color: #ffffff;
}
QLineEdit:focus, QSpinBox:focus, QComboBox:focus { border: 2px solid @accent; padding: 0px 7px; }
QComboBox:focus { padding-right: 23px; }
QLineEdit:hover, QComboBox:hover { border: 1px solid #9fb8d8; }
QLineEdit[readOnly="true"] { background: #eef1f5; color: #3c4350; }
QLineEdit:disabled, QComboBox:disabled { background: @disabledBg; color: @disabledText; }
QComboBox { padding-right: 24px; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox::down-arrow { image: none; width: 0px; height: 0px; }
QComboBox QAbstractItemView {
    background: #ffffff; color: @text; border: 1px solid @border;
    selection-background-color: @accent; selection-color: #ffffff; outline: none;
}

QPushButton {
    background: @accent; color: #ffffff; border: none; border-radius: 6px;
    padding: 0px 10px; font-weight: bold;
}
QPushButton:hover { background: @accentDark; }
QPushButton:pressed { background: #114786; }
QPushButton:disabled { background: @disabledBg; color: @disabledText; }
QPushButton[role="nav"] {
    background: #ffffff; color: @accent; border: 1px solid @accentLight; border-radius: 11px;
    font-weight: normal; font-size: 8pt;
}
QPushButton[role="nav"]:hover { background: #eef4fc; border-color: @accent; }
QPushButton[role="nav"]:pressed { background: #dce8f8; }
QPushButton[role="nav"]:disabled { background: #ffffff; color: @disabledText; border-color: @disabledBg; }
QPushButton[role="secondary"] {
    background: #ffffff; color: @accent; border: 1px solid @accentLight; padding: 0px;
}
QPushButton[role="secondary"]:hover { background: #eef4fc; border-color: @accent; }
QPushButton[role="secondary"]:pressed { background: #dce8f8; }
QPushButton[role="secondary"]:disabled {
    background: #ffffff; color: @disabledText; border-color: @disabledBg;
}
QPushButton[role="danger"] { background: #d64541; }
QPushButton[role="danger"]:hover { background: #b83631; }
QPushButton[role="danger"]:pressed { background: #962b27; }
QPushButton[role="tool"] {
    background: #ffffff; border: 1px solid @border; border-radius: 20px; padding: 0px;
}
QPushButton[role="tool"]:hover { background: #eef4fc; border-color: @accent; }
QPushButton[role="tool"]:pressed { background: #dce8f8; border-color: @accentDark; }
QPushButton[role="tool"]:disabled { background: #f1f3f6; border-color: @disabledBg; }
QPushButton[role="tool"][latched="true"] {
    background: #c9dcf5; border: 2px solid @accentDark;
}
QPushButton[role="emergency"] { background: transparent; border: none; }

QLabel[role="status"] { color: @muted; font-size: 8pt; }
QLabel[role="outcome"] { font-size: 8pt; }
QLabel[role="detail"] { color: @text; }

/* The control that has the keyboard focus wears a ring (the painted ones draw
   their own), so the keyboard's place is always visible. */
QPushButton:focus { border: 2px solid @focus; padding: 0px 8px; }
QPushButton[role="nav"]:focus, QPushButton[role="secondary"]:focus { border: 2px solid @focus; }
QPushButton[role="secondary"]:focus { padding: 0px; }
QPushButton[role="tool"]:focus { border: 2px solid @focus; padding: 0px; }
QPushButton[role="emergency"]:focus { border: none; }

QProgressBar {
    background: #e6eaf0; border: none; border-radius: 5px; color: @text; text-align: center;
    font-size: 8pt;
}
QProgressBar::chunk { background: @accent; border-radius: 5px; }

QToolTip { background: #2b3038; color: #ffffff; border: none; padding: 4px; }
QMessageBox { background: #ffffff; }
QMessageBox QPushButton { min-width: 72px; min-height: 26px; }
)");
    css.replace(QStringLiteral("@focus"), QString::fromLatin1(focus));
    css.replace(QStringLiteral("@accentDark"), QString::fromLatin1(accentDark));
    css.replace(QStringLiteral("@accentLight"), QString::fromLatin1(accentLight));
    css.replace(QStringLiteral("@accent"), QString::fromLatin1(accent));
    css.replace(QStringLiteral("@text"), QString::fromLatin1(text));
    css.replace(QStringLiteral("@muted"), QString::fromLatin1(mutedText));
    css.replace(QStringLiteral("@border"), QString::fromLatin1(border));
    css.replace(QStringLiteral("@disabledBg"), QString::fromLatin1(disabledBackground));
    css.replace(QStringLiteral("@disabledText"), QString::fromLatin1(disabledText));
    return css;
}

void apply(QApplication& app) {
    // One base style on every desktop, so the style sheet looks the same everywhere.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QFont font(fontFamily());
    font.setPointSizeF(9);
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::WindowText, QColor(QString::fromLatin1(text)));
    palette.setColor(QPalette::Text, QColor(QString::fromLatin1(text)));
    palette.setColor(QPalette::Highlight, QColor(QString::fromLatin1(accent)));
    app.setPalette(palette);
    app.setStyleSheet(styleSheet());
}

}  // namespace selvane::app::style
