// finance-designer: the layout designer in full mode, for administrators who
// edit every setting of a mapping file (the client opens it in user mode).
//
//   finance-designer [MAPPING.dm]
//
// "界面预览" shows the entry dialog of the saved file, as the client's main
// window does. Exit code: 0 after the designer closed, 2 bad arguments.
#include "CmMessages.h"
#include "EditorExports.h"
#include "LayoutsmithExports.h"
#include "messages/MessageWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <QWidget>

namespace {

// Stands in for the client's main window: answers the designer's preview
// request with the editor's preview of the file.
class TDesignerHost : public TMessageWindow<QWidget> {
public:
    TDesignerHost() { setObjectName(QStringLiteral("DesignerHost")); }

protected:
    bool WndProc(TMessage &message) override {
        if (message.Msg != CMM_PREVIEWEDITOR)
            return false;
        EditorPreview(WindowHandle(QApplication::activeWindow()),
                      reinterpret_cast<const char16_t *>(message.LParam));
        message.Result = 0;
        return true;
    }
};

int Fail(const QString &text) {
    QTextStream(stderr) << "finance-designer: " << text << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("以完整模式打开界面设计器，编辑映射文件的全部属性"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("MAPPING"),
                                 QStringLiteral("要打开的映射文件（.dm），可省略"),
                                 QStringLiteral("[MAPPING]"));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Fail(QStringLiteral("最多只能给出一个映射文件"));
    QString path;
    if (!files.isEmpty()) {
        const QFileInfo mapping(files.first());
        if (!mapping.isFile())
            return Fail(QStringLiteral("找不到映射文件：%1").arg(files.first()));
        path = mapping.absoluteFilePath();
    }

    TDesignerHost host;
    ShowLayoutsmithFile(0, WindowHandle(&host), false,
                        path.isEmpty() ? nullptr
                                       : reinterpret_cast<const char16_t *>(path.utf16()));
    return 0;
}
