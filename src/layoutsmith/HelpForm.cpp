// The layout designer's instructions window.
#include "HelpForm.h"

#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>

// The blank strings between the numbered items become empty lines when the constructor joins the
// list with newlines.
QStringList TFrmHelp::HelpLines() {
    return {
        QStringLiteral("界面设计器使用说明："),
        QString(),
        QStringLiteral("1、“界面预览”可以预览数据录入界面，预览前会自动保存修改"),
        QString(),
        QStringLiteral("2、“列宽”为0，表示该列不可见，您可以设置为非0让其可见"),
        QString(),
        QStringLiteral("3、上、下箭头可以调整列显示顺序，且会同步更新数据录入控件的位置"),
    };
}

TFrmHelp::TFrmHelp(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("使用说明"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    // The memo's 380×192 at offset (8, 8) leaves an 8-pixel margin on every side of this 396×208
    // size.
    setFixedSize(396, 208);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setGeometry(8, 8, 380, 192);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, QColor(240, 240, 240));
    Memo1->setPalette(palette);
    Memo1->setPlainText(HelpLines().join(QLatin1Char('\n')));

    if (owner != nullptr) {
        const QWidget *over = owner->window();
        // Centres on the owner's top-level window rather than on the owner widget itself, using
        // half of this dialog's fixed size; without an owner, Qt chooses the position.
        move(over->geometry().center() - QPoint(width() / 2, height() / 2));
    }
}
