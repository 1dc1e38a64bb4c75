// finance-editor: opens the data-entry dialog on a mapping file, logged in as
// a user of the system, for administrators checking a mapping and for
// screenshots.
//
//   finance-editor MAPPING.dm [--op add|copy|modify|preview] [--id ID]
//                  [--foreign-id ID] [--user NAME] [--password TEXT]
//
// Exit code: 0 saved, 1 closed without saving, 2 bad arguments or login refused.
#include "CmAPI.h"
#include "CmEditing.h"
#include "CommonExports.h"
#include "EditorExports.h"
#include "MBForm.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QTextStream>

namespace {

// Set by main from --user and --password just before Login; FillLogin reads them from here because
// it receives only the login window.
QString LoginName;
QString LoginPassword;

// Fills the login window with the user given on the command line and logs in.
void FillLogin(QDialog *window) {
    // Each field is filled only when a child with that object name exists; if one is not found it
    // is skipped and the login is still attempted.
    if (auto *user = window->findChild<QComboBox *>(QStringLiteral("CbbUser")))
        user->setEditText(LoginName);
    if (auto *pwd = window->findChild<QLineEdit *>(QStringLiteral("EdtPwd")))
        pwd->setText(LoginPassword);
    // Calls the window's BtnLoginClick by name, as the login button would, so no one has to click
    // it.
    QMetaObject::invokeMethod(window, "BtnLoginClick");
}

int Fail(const QString &text) {
    QTextStream(stderr) << "finance-editor: " << text << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("在数据录入界面中打开一个映射文件"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("MAPPING"), QStringLiteral("映射文件（.dm）"));
    // With no --op the dialog opens to add a record; the value is matched case-insensitively
    // below.
    const QCommandLineOption op(QStringLiteral("op"),
                                QStringLiteral("add、copy、modify 或 preview"),
                                QStringLiteral("OP"), QStringLiteral("add"));
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("要复制或修改的记录主键"),
                                QStringLiteral("ID"));
    const QCommandLineOption foreignId(QStringLiteral("foreign-id"),
                                       QStringLiteral("外键列的值（所属类别或主记录）"),
                                       QStringLiteral("ID"));
    // Without --user and --password the login uses the super administrator's name and the password
    // "1".
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("登录用户名"),
                                  QStringLiteral("NAME"),
                                  QString::fromUtf8(SuperAdministratorName));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("登录密码"),
                                      QStringLiteral("TEXT"), QStringLiteral("1"));
    parser.addOptions({op, id, foreignId, user, password});
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return Fail(QStringLiteral("需要恰好一个映射文件"));
    const QFileInfo mapping(files.first());
    if (!mapping.isFile())
        return Fail(QStringLiteral("找不到映射文件：%1").arg(files.first()));
    const QString path = mapping.absoluteFilePath();

    // Lowercased, so "Modify" and "MODIFY" both select the modify operation.
    const QString operation = parser.value(op).toLower();
    const QHash<QString, std::uint32_t> operations{{QStringLiteral("add"), EditingAdd},
                                                   {QStringLiteral("copy"), EditingCopy},
                                                   {QStringLiteral("modify"), EditingModify},
                                                   {QStringLiteral("preview"), EditingPreview}};
    if (!operations.contains(operation))
        return Fail(
            QStringLiteral("未知的操作：%1（可用 add、copy、modify、preview）").arg(operation));
    // Copy and modify act on an existing record, so an empty or missing --id is refused here,
    // before any login is tried.
    if ((operation == QLatin1String("copy") || operation == QLatin1String("modify")) &&
        parser.value(id).isEmpty())
        return Fail(QStringLiteral("复制或修改需要 --id"));

    // Runs before both the preview and the login paths.
    InitCommonDLL(0);
    // The preview needs no login and saves nothing, so it always ends with exit code 1.
    if (operation == QLatin1String("preview")) {
        EditorPreview(0, reinterpret_cast<const char16_t *>(path.utf16()));
        return 1;
    }

    LoginName = parser.value(user);
    LoginPassword = parser.value(password);
    // FillLogin is registered for the TFrmLogin window before Login() runs, so the login fills
    // itself from the command line.
    TNoteRecorder::presetModal(QStringLiteral("TFrmLogin"), &FillLogin);
    if (!Login())
        return Fail(QStringLiteral("用户“%1”无法登录").arg(LoginName));

    TEditingRecord record;
    record.MappingFile = path;
    record.Operation = operations.value(operation);
    record.RecordId = parser.value(id);
    record.ForeignId = parser.value(foreignId);
    // Exit code 0 only when the editor reports a save; the record id is then written to standard
    // output.
    const bool saved = ShowEditor(0, record.Info());
    if (saved)
        QTextStream(stdout) << record.RecordId << Qt::endl;
    // Runs on both outcomes, after the editor closes and before the exit code is returned.
    LogOut();
    return saved ? 0 : 1;
}
