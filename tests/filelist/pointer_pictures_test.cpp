#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

namespace {

QString resource(const char* name) {
    return QDir::cleanPath(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../resources/") +
                           QLatin1String(name));
}

TEST(PointerPictures, QtLoadsBothAt32By32WithTransparency) {
    for (const char* name : {"HAND-M.CUR", "drag.ico"}) {
        const QPixmap picture(resource(name));
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_EQ(picture.size(), QSize(32, 32)) << name;
        const QImage image = picture.toImage();
        EXPECT_EQ(image.pixelColor(0, 31).alpha(), 0) << name;
    }
}

TEST(PointerPictures, HandHotspotIsTheFingertip) {
    QFile file(resource("HAND-M.CUR"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 14);
    // Resource type 2 is a cursor; its directory entry holds the hotspot where an icon keeps planes
    // and bit depth.
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 2);
    const int x = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    const int y = static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8;

    // The finger points straight up, so its tip is the first drawn pixel from the top.
    const QImage hand = QPixmap(resource("HAND-M.CUR")).toImage();
    QPoint tip(-1, -1);
    for (int row = 0; row < hand.height() && tip.x() < 0; ++row)
        for (int column = 0; column < hand.width() && tip.x() < 0; ++column)
            if (hand.pixelColor(column, row).alpha() == 255) tip = QPoint(column, row);
    EXPECT_EQ(QPoint(x, y), tip);
    EXPECT_EQ(hand.pixelColor(tip), QColor(Qt::black));
}

}  // namespace
