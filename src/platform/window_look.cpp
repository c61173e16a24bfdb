#include "platform/window_look.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace corvane::platform {

QFont ArialBold(qreal points) {
    QFont font;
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
    widget->setAutoFillBackground(true);
}

}  // namespace corvane::platform
