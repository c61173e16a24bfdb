// Build-time tool: writes the program's icon as the desktop's icon files, hicolor/<n>x<n>/apps/corvane.png
// for every size a desktop asks for and hicolor/scalable/apps/corvane.svg, below the folder it is given.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "shell/application_icon.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_icons OUTPUT_FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");

    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = root + QStringLiteral("%1x%1/apps").arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        corvane::shell::PaintApplicationIcon(painter, size);
        painter.end();
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/corvane.png"))) {
            std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }

    // The drawing at its largest size, where every detail shows, as the scalable picture.
    const QString folder = root + QStringLiteral("scalable/apps");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "render_icons: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    QSvgGenerator svg;
    svg.setFileName(folder + QStringLiteral("/corvane.svg"));
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("Corvane"));
    QPainter painter(&svg);
    corvane::shell::PaintApplicationIcon(painter, 256);
    return painter.end() ? 0 : 1;
}
