#pragma once

#include <QIcon>

class QPainter;

namespace corvane::shell {

// Corvane's icon, drawn at 16, 32, 48 and 256 pixels: a table sheet turning into comma-separated lines.
QIcon ApplicationIcon();
// The same drawing into the size x size square at the painter's origin (small sizes leave out the
// commas); the packaging renders the desktop's icon files with it.
void PaintApplicationIcon(QPainter& painter, int size);

}  // namespace corvane::shell
