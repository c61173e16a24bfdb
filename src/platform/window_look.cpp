/*
 * Fixes the font and palette of single widgets so the designed white window looks the same under
 * any desktop theme. Each function changes only the widget it is given, and callers choose which
 * one applies.
 */
#include "platform/window_look.h"

#include <QApplication>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace corvane::platform {

QFont ArialBold(qreal points) {
    QFont font;
    // Qt matches these families in this order, so Liberation Sans is used only where Arial is
    // missing.
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

void PaintWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6D, 0x6D, 0x6D));
    widget->setPalette(palette);
    // Without autofill the palette's Window colour would not be painted behind the widget.
    widget->setAutoFillBackground(true);
}

void PaintOnWhiteFrame(QWidget* widget) {
    // A palette derived from a light button face and a white window: white base, black text,
    // light-theme shades for the rim. The theme's highlight stays for the focus mark.
    const QPalette theme = QApplication::palette();
    // The two-colour QPalette constructor works out the other roles, light and dark shades
    // included, from the button and window colours.
    QPalette light(QColor(0xEF, 0xEF, 0xEF), QColor(Qt::white));
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        light.setColor(group, QPalette::Highlight, theme.color(group, QPalette::Highlight));
        light.setColor(group, QPalette::HighlightedText, theme.color(group, QPalette::HighlightedText));
    }
    light.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6D, 0x6D, 0x6D));
    widget->setPalette(light);
    widget->setAutoFillBackground(false);
}

void PaintInThemeColours(QWidget* widget) {
    const QPalette theme = QApplication::palette();
    // Only Window and WindowText are replaced; every other role the widget already had stays as it
    // was.
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const auto role : {QPalette::Window, QPalette::WindowText})
            palette.setColor(group, role, theme.color(group, role));
    widget->setPalette(palette);
}

}  // namespace corvane::platform
