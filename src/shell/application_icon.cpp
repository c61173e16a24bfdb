#include "shell/application_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvane::shell {

void PaintApplicationIcon(QPainter& p, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 32.0;

    // The sheet: a rounded page in deep teal with a folded corner.
    QPainterPath page;
    page.moveTo(5 * s, 3 * s);
    page.lineTo(21 * s, 3 * s);
    page.lineTo(27 * s, 9 * s);
    page.lineTo(27 * s, 29 * s);
    page.lineTo(5 * s, 29 * s);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x0E, 0x4D, 0x5C), std::max(1.0, 1.2 * s)));
    p.setBrush(QColor(0xF4, 0xFA, 0xFB));
    p.drawPath(page);
    p.setBrush(QColor(0x7F, 0xB8, 0xC4));
    p.drawPolygon(QPolygonF({QPointF(21 * s, 3 * s), QPointF(21 * s, 9 * s), QPointF(27 * s, 9 * s)}));

    // The table's header band and rows, then the commas that the rows become.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x14, 0x7A, 0x8C));
    p.drawRect(QRectF(8 * s, 11 * s, 16 * s, 3 * s));
    p.setBrush(QColor(0x2B, 0x2B, 0x2B));
    for (int row = 0; row < 3; ++row) {
        const double y = (16.5 + row * 4) * s;
        p.drawRect(QRectF(8 * s, y, 4 * s, 1.6 * s));
        p.drawRect(QRectF(14 * s, y, 4 * s, 1.6 * s));
        p.drawRect(QRectF(20 * s, y, 4 * s, 1.6 * s));
        if (size >= 32) {
            p.setBrush(QColor(0xE0, 0x7A, 0x1F));
            p.drawEllipse(QPointF(12.9 * s, y + 1.9 * s), 0.7 * s, 0.7 * s);
            p.drawEllipse(QPointF(18.9 * s, y + 1.9 * s), 0.7 * s, 0.7 * s);
            p.setBrush(QColor(0x2B, 0x2B, 0x2B));
        }
    }
}

namespace {

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    PaintApplicationIcon(p, size);
    return pixmap;
}

}  // namespace

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 256}) icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace corvane::shell
