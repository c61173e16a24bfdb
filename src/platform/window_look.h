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

}  // namespace corvane::platform
