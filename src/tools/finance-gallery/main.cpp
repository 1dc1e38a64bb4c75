// finance-gallery OUTDIR: renders every control in each of its states to PNG
// files for checking the look by eye. "--list" prints the picture names.
#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTextStream>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("SimSun"), 9));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QApplication::arguments().mid(1);
    TGallery::RunRegistrations();
    if (args.size() == 1 && args.first() == QLatin1String("--list")) {
        for (const TGalleryPicture &picture : TGallery::Pictures())
            out << picture.Name << ".png\n";
        return 0;
    }
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        err << "用法：finance-gallery 输出目录 | --list\n";
        return 2;
    }
    const QString folder = args.first();
    if (!QDir().mkpath(folder)) {
        err << "无法创建输出目录：" << folder << "\n";
        return 1;
    }
    QStringList written;
    const int failures = TGallery::RenderAll(folder, &written);
    out << "已生成 " << written.size() << " 张图片，失败 " << failures << " 张\n";
    return failures == 0 ? 0 : 1;
}
