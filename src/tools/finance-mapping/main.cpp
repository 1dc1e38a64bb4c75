// finance-mapping: checks mapping files, prints the statements generated from
// them and writes them back in their normal form.
//
//   finance-mapping check FILE.dm
//   finance-mapping sql FILE.dm [--id ID] [--filter TEXT] [NAME=VALUE ...]
//   finance-mapping fkfilter FILE.dm VALUE
//   finance-mapping format FILE.dm OUT.dm

#include "CmErrors.h"
#include "MBForm.h"
#include "Mapping.h"
#include "MappingCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

// Writes the text as UTF-8, followed by a newline, directly to the C stream.
void printLine(FILE *stream, const QString &text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

// Returns 2, so each caller can write return usage() and exit with 2 on wrong arguments.
int usage() {
    printLine(
        stderr,
        QStringLiteral("用法：\n"
                       "  finance-mapping check FILE.dm\n"
                       "  finance-mapping sql FILE.dm [--id ID] [--filter TEXT] [NAME=VALUE ...]\n"
                       "  finance-mapping fkfilter FILE.dm VALUE\n"
                       "  finance-mapping format FILE.dm OUT.dm"));
    return 2;
}

// Reads the mapping; a missing file is an error here rather than a note.
void loadMapping(TMappingDesigner &mapping, const QString &fileName) {
    // isFile is false both for a missing path and for a folder, so either case stops here with an
    // ECmError that main prints.
    if (!QFileInfo(fileName).isFile())
        throw ECmError(QStringLiteral("找不到文件'%1'").arg(fileName));
    mapping.LoadFromFile(fileName);
}

// Prints each problem as the file name, a colon and the problem on standard output. Exits with 1
// when there is at least one problem and 0 when there are none.
int runCheck(const QStringList &args) {
    if (args.size() != 1)
        return usage();
    const QStringList problems = CheckMappingFile(args[0]);
    for (const QString &problem : problems)
        printLine(stdout, QStringLiteral("%1: %2").arg(args[0], problem));
    return problems.isEmpty() ? 0 : 1;
}

int runSql(const QStringList &args) {
    if (args.isEmpty())
        return usage();
    TMappingDesigner mapping;
    loadMapping(mapping, args[0]);
    QString id;
    QString filter;
    // Example: sql A.dm --id 7 name=abc sets id to 7 and puts abc in the buffer of field name.
    // When --id or --filter is repeated, the last value wins.
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--id") || arg == QLatin1String("--filter")) {
            if (i + 1 >= args.size())
                return usage();
            (arg == QLatin1String("--id") ? id : filter) = args[++i];
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // equals is -1 when there is no = and 0 when the name before it is empty; both are usage
        // errors. The value may be empty, as in name=.
        if (equals <= 0)
            return usage();
        const QString name = arg.left(equals);
        if (!mapping.FieldExists(name))
            throw ECmError(QStringLiteral("映射中没有字段“%1”").arg(name));
        mapping.SetBuffers(name, arg.mid(equals + 1));
    }
    // Checked after the buffers are set but before anything is printed, so a failure here prints
    // none of the four statements.
    if (!mapping.FieldExists(mapping.PrimaryKey()))
        throw ECmError(QStringLiteral("主键“%1”不是映射中的列，无法生成修改和删除语句")
                           .arg(mapping.PrimaryKey()));
    // The four statements always come in this order. Update and delete use the --id value, which
    // is empty when --id was not given.
    printLine(stdout, mapping.GenerateSelectSql(filter));
    printLine(stdout, mapping.GenerateAppendSql());
    printLine(stdout, mapping.GenerateUpdateSql(id));
    printLine(stdout, mapping.GenerateDeleteSql(id));
    return 0;
}

int runForeignKeyFilter(const QStringList &args) {
    if (args.size() != 2)
        return usage();
    TMappingDesigner mapping;
    loadMapping(mapping, args[0]);
    // An empty foreign key passes this check; a non-empty one must name a field of the mapping.
    if (!mapping.ForeignKey().isEmpty() && !mapping.FieldExists(mapping.ForeignKey()))
        throw ECmError(QStringLiteral("外键“%1”不是映射中的列").arg(mapping.ForeignKey()));
    printLine(stdout, mapping.ForeignKeyFilterBy(args[1]));
    return 0;
}

int runFormat(const QStringList &args) {
    // An empty output name is refused before the input file is read.
    if (args.size() != 2 || args[1].isEmpty())
        return usage();
    TMappingDesigner mapping;
    loadMapping(mapping, args[0]);
    mapping.SaveToFile(args[1]);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TNoteRecorder::setShowWindows(false);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    // Only ECmError is caught; its message goes to stderr and the exit code is 1. An unknown
    // command falls through to usage and exits with 2.
    try {
        if (command == QLatin1String("check"))
            return runCheck(args);
        if (command == QLatin1String("sql"))
            return runSql(args);
        if (command == QLatin1String("fkfilter"))
            return runForeignKeyFilter(args);
        if (command == QLatin1String("format"))
            return runFormat(args);
    } catch (const ECmError &error) {
        printLine(stderr, error.message());
        return 1;
    }
    return usage();
}
