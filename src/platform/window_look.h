#pragma once

#include <QFont>

class QWidget;

// The window's designed look, kept whatever the desktop's theme and fonts.
namespace corvane::platform {

// Arial bold at `points`. Where Arial is missing, a font with Arial's widths stands in by name
// (Liberation Sans, then Arimo) rather than whatever the desktop's default is, so captions sized
// for Arial fit their controls.
QFont ArialBold(qreal points);

// White background with dark text, as designed: a dark theme's light text would vanish on it.
// Disabled text stays grey.
void PaintWhite(QWidget* widget);

// An option button or check box on a white frame: its mark is drawn in the colours of a light theme
// whatever the desktop's (a dark theme's dark base would fill the unselected circles and make them
// read as chosen), and it leaves the frame's own background behind its caption.
void PaintOnWhiteFrame(QWidget* widget);

// The theme's own window colours for a control inside the white window that follows the theme (the
// list, whose header would otherwise show the window's white beside its column).
void PaintInThemeColours(QWidget* widget);

}  // namespace corvane::platform
