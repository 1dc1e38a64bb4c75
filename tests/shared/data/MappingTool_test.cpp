/*
 * Drives the finance-mapping command-line tool as a separate process. It checks the exit code,
 * standard output lines and error text of the sql, check, format and fkfilter commands, using the
 * Employee.dm and Faulty.dm fixtures and files written during the test. Every run goes through
 * runTool. The check test also compares the tool's report with CheckMappingFile called inside the
 * test process, so both must list the same problems in the same order.
 */
#include "DataTestSupport.h"
#include "MappingCheck.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace datatest;

namespace {

// Result of one run. ExitCode stays -1 when the tool is not built or does not finish, so any
// exit-code check fails as well.
struct TRun {
    int ExitCode = -1;
    QStringList Lines;
    QString Errors;
};

TRun runTool(const QStringList &args) {
    TRun run;
    const QString program = testsupport::binDir() + QStringLiteral("/finance-mapping");
    // ADD_FAILURE marks the test failed but lets it continue, so later expectations also report on
    // the empty result.
    if (!QFileInfo(program).isExecutable()) {
        ADD_FAILURE() << "finance-mapping is not built: " << program.toStdString();
        return run;
    }
    QProcess process;
    process.start(program, args);
    // Waits at most 30 seconds, so a hung tool fails the test instead of blocking it.
    if (!process.waitForFinished(30000)) {
        ADD_FAILURE() << "finance-mapping did not finish";
        return run;
    }
    run.ExitCode = process.exitCode();
    run.Lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Output that ends in a newline splits into a final empty entry. Dropping it turns empty
    // output into an empty list and makes each printed line exactly one entry.
    if (!run.Lines.isEmpty() && run.Lines.last().isEmpty())
        run.Lines.removeLast();
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

const QString Guid = QStringLiteral("{0E5B3C2A-9D41-4F6E-8A7B-1C2D3E4F5A6B}");

} // namespace

TEST(MappingToolTest, SqlPrintsTheWorkedExample) {
    const QString file = fixture(QStringLiteral("Employee.dm"));
    // Prints four lines in order: select, insert, update and delete. The field=value arguments
    // fill the insert, and create_date appears as getdate() though no value is passed for it.
    TRun run = runTool({QStringLiteral("sql"), file, QStringLiteral("--id"), Guid,
                        QStringLiteral("id=") + Guid, QStringLiteral("name=Li")});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    ASSERT_EQ(run.Lines.size(), 4);
    EXPECT_EQ(run.Lines[0],
              QStringLiteral("select id,name,create_date from t_employee order by name"));
    EXPECT_EQ(
        run.Lines[1],
        QStringLiteral("insert into t_employee(id,name,create_date) values('%1','Li',getdate())")
            .arg(Guid));

    // The capitalised NAME still matches the name column. The update and delete both key on the
    // --id value.
    run = runTool(
        {QStringLiteral("sql"), file, QStringLiteral("--id"), Guid, QStringLiteral("NAME=Wang")});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    ASSERT_EQ(run.Lines.size(), 4);
    EXPECT_EQ(run.Lines[2],
              QStringLiteral("update t_employee set name='Wang' where (id='%1')").arg(Guid));
    EXPECT_EQ(run.Lines[3], QStringLiteral("delete from t_employee where (id='%1')").arg(Guid));

    // The --filter text becomes a where clause placed before the order by.
    run = runTool({QStringLiteral("sql"), file, QStringLiteral("--filter"),
                   QStringLiteral("name like '李%'"), QStringLiteral("--id"), Guid});
    ASSERT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Lines.value(0), QStringLiteral("select id,name,create_date from t_employee where "
                                                 "name like '李%' order by name"));

    // A mapping that fails its checks prints nothing on standard output and exits 1. The problem
    // goes to standard error: here the primary key for sql and the foreign key for fkfilter.
    run = runTool({QStringLiteral("sql"), fixture(QStringLiteral("Faulty.dm"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Lines.isEmpty());
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("主键“client_id”"))) << run.Errors.toStdString();
    run = runTool(
        {QStringLiteral("fkfilter"), fixture(QStringLiteral("Faulty.dm")), QStringLiteral("x")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("外键“region”"))) << run.Errors.toStdString();

    // A field the mapping does not have makes the run fail, and the error names that field.
    run = runTool({QStringLiteral("sql"), file, QStringLiteral("nothing=1")});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("nothing"))) << run.Errors.toStdString();
}

TEST(MappingToolTest, CheckReportsEveryKindOfProblem) {
    const QString faulty = fixture(QStringLiteral("Faulty.dm"));
    // The problems expected in Faulty.dm, in the order they are reported.
    const QStringList expected = {
        QStringLiteral("第3列“amount”的数据类型“bigint”未知"),
        QStringLiteral("主键“client_id”不是映射中的列"),
        QStringLiteral("外键“region”不是映射中的列"),
        QStringLiteral("第4列“NAME”与前面的列重名"),
        QStringLiteral("第4列“NAME”的Insert项“EdtName”不是映射中的输入控件"),
        QStringLiteral("第5列“deptname”的Update项“deptid”不是映射中的输入控件"),
    };
    EXPECT_EQ(CheckMappingFile(faulty), expected);

    TRun run = runTool({QStringLiteral("check"), faulty});
    EXPECT_EQ(run.ExitCode, 1);
    QStringList withName;
    // The tool prints the same list, each entry prefixed with the file path and ": ".
    for (const QString &problem : expected)
        withName.append(faulty + QStringLiteral(": ") + problem);
    EXPECT_EQ(run.Lines, withName);

    run = runTool({QStringLiteral("check"), fixture(QStringLiteral("Employee.dm"))});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Lines.isEmpty());

    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.dm"));
    // XML with an unclosed element gives a single problem line that carries a line reference.
    ASSERT_TRUE(testsupport::writeFile(broken, "<Mapping><Property></Mapping>"));
    run = runTool({QStringLiteral("check"), broken});
    EXPECT_EQ(run.ExitCode, 1);
    ASSERT_EQ(run.Lines.size(), 1);
    EXPECT_TRUE(run.Lines[0].startsWith(broken + QStringLiteral(": ")));
    EXPECT_TRUE(run.Lines[0].contains(QStringLiteral("第1行")));

    // A missing file is also reported as a problem line, with exit code 1.
    run = runTool({QStringLiteral("check"), dir.filePath(QStringLiteral("none.dm"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Lines.value(0).contains(QStringLiteral("找不到文件")));
}

TEST(MappingToolTest, FormatWritesTheNormalFormAndFkFilterPrintsTheCondition) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.dm"));
    // Formatting the fixture reproduces it byte for byte, so the fixture is already in the written
    // normal form.
    TRun run = runTool({QStringLiteral("format"), fixture(QStringLiteral("Employee.dm")), out});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_EQ(testsupport::readFile(out),
              testsupport::readFile(fixture(QStringLiteral("Employee.dm"))));

    const QString messy = dir.filePath(QStringLiteral("messy.dm"));
    // The field name is padded with blanks and the type name is in capitals. The formatted output
    // reads back with the name trimmed and the foreign key kept.
    ASSERT_TRUE(testsupport::writeFile(
        messy,
        document(column({QStringLiteral("Field"), QStringLiteral(" dept_id "),
                         QStringLiteral("DataType"), QStringLiteral("UNIQUEIDENTIFIER")}) +
                 QStringLiteral("<Property Name=\"property\"><ForeignKey>dept_id</ForeignKey>"
                                "<ForeignMask>dept_id in (select id from t_dept where "
                                "path like %value%)</ForeignMask></Property>"))));
    run = runTool({QStringLiteral("format"), messy, out});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    TMapping mapping;
    ASSERT_TRUE(mapping.LoadFromFile(out));
    EXPECT_EQ(mapping.FieldInfos(0)->Field, QStringLiteral("dept_id"));
    EXPECT_EQ(mapping.ForeignKey(), QStringLiteral("dept_id"));

    // fkfilter puts the argument in place of %value% in ForeignMask, quoted and in lower case:
    // {ABC} becomes '{abc}'.
    run = runTool({QStringLiteral("fkfilter"), out, QStringLiteral("{ABC}")});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_EQ(run.Lines, QStringList({QStringLiteral(
                             "dept_id in (select id from t_dept where path like '{abc}')")}));

    // An unknown command exits 2 and writes usage text to standard error.
    run = runTool({QStringLiteral("bogus")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("用法")));
}
