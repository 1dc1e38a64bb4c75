// Export of TKGrid: one line per row, cells joined by the comma-text rule and
// every comma then turned into a tab, lines ended by CR LF, GBK bytes.

#include "CmErrors.h"
#include "KGrid.h"
#include "TextCodecs.h"

#include <QFile>
#include <QTextCodec>

namespace {

// A cell is quoted when it holds a space, a comma, a double quote or a control
// character; inner double quotes are doubled.
bool NeedsQuotes(const QString &text) {
    for (const QChar ch : text) {
        if (ch.unicode() <= u' ' || ch == u',' || ch == u'"')
            return true;
    }
    return false;
}

QString CommaText(const QStringList &cells) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        const QString &cell = cells[i];
        if (NeedsQuotes(cell)) {
            QString quoted = cell;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            line += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            line += cell;
        }
    }
    return line;
}

[[noreturn]] void RaiseFileError(const QFile &file) {
    throw ECmError(QStringLiteral("无法写入文件“%1”：%2").arg(file.fileName(), file.errorString()));
}

} // namespace

QByteArray TKGrid::ExportLine(int row) const {
    QString line = CommaText(FCells.Row(row));
    line.replace(QLatin1Char(','), QLatin1Char('\t'));
    line += QLatin1String("\r\n");
    QTextCodec *codec = GbkCodec();
    return codec ? codec->fromUnicode(line) : line.toLocal8Bit();
}

bool TKGrid::Export(const QString &fileName, bool append) {
    QFile file(fileName);
    if (fileName.isEmpty())
        throw ECmError(QStringLiteral("导出文件名为空"));
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
    if (!file.open(mode))
        RaiseFileError(file);
    for (int row = append ? 1 : 0; row < RowCount(); ++row) {
        const QByteArray bytes = ExportLine(row);
        if (file.write(bytes) != bytes.size())
            RaiseFileError(file);
    }
    if (!file.flush())
        RaiseFileError(file);
    file.close();
    if (file.error() != QFileDevice::NoError)
        RaiseFileError(file);
    return true;
}
