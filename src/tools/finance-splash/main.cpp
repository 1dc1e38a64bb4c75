// Draws the splash picture of the runnable folder: the product's name and
// version over a calm gradient, as a JPEG of the splash window's size.
//
//   finance-splash OUTFILE
#include "CmAPI.h"
#include "FinanceVersion.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

namespace {

constexpr int PictureWidth = 347;
constexpr int PictureHeight = 240;

QImage DrawSplash() {
    // RGB32 has no alpha channel, so the band's translucent white is blended into the gradient
    // beneath it.
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // A vertical gradient from the top edge to the bottom edge, lighter at the top.
    QLinearGradient background(0, 0, 0, PictureHeight);
    background.setColorAt(0, QColor(236, 244, 250));
    background.setColorAt(1, QColor(176, 204, 226));
    painter.fillRect(image.rect(), background);

    // A soft band across the lower part.
    QLinearGradient band(0, 0, PictureWidth, 0);
    band.setColorAt(0, QColor(255, 255, 255, 90));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    // The band covers y 150 to 196 and fades out from left to right.
    painter.fillRect(QRect(0, 150, PictureWidth, 46), band);

    painter.setPen(QColor(150, 170, 190));
    // Shrunk by one pixel on the right and bottom so the outline's last column and row, x 346 and
    // y 239, fall inside the 347 by 240 image.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));

    QFont title(QStringLiteral("SimSun"));
    title.setPixelSize(26);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(32, 64, 96));
    painter.drawText(QRect(0, 70, PictureWidth, 40), Qt::AlignCenter,
                     QStringLiteral("财务客户管理系统"));

    QFont version(QStringLiteral("Tahoma"));
    version.setPixelSize(13);
    painter.setFont(version);
    painter.setPen(QColor(64, 90, 116));
    // The version text box, y 160 to 184, lies inside the band's 150 to 196, while the title box
    // above covers 70 to 110.
    painter.drawText(QRect(0, 160, PictureWidth, 24), Qt::AlignCenter,
                     QStringLiteral("版本 ") + QStringLiteral(FINANCE_VERSION_TEXT));
    return image;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: finance-splash OUTFILE" << Qt::endl;
        return 2;
    }
    const QString file = arguments.at(1);
    // Creates the output file's parent folder. Its result is not checked; a folder that cannot be
    // made shows up as the save below failing.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Saved as a JPEG at quality 92. A failed save exits with 1, and wrong arguments exit with 2.
    if (!DrawSplash().save(file, "JPG", 92)) {
        QTextStream(stderr) << "cannot write " << file << Qt::endl;
        return 1;
    }
    return 0;
}
