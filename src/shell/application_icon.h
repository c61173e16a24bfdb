#pragma once

#include <QIcon>

namespace corvane::shell {

// Corvane's icon, drawn at 16, 32, 48 and 256 pixels: a table sheet turning into comma-separated lines.
QIcon ApplicationIcon();

}  // namespace corvane::shell
