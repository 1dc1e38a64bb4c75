#pragma once

// TFrmHelp: the layout designer's short instructions, a fixed-size window
// with one read-only memo, placed over the window it is shown for.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

class TFrmHelp : public QDialog {
    Q_OBJECT

public:
    // The seven lines of the instructions.
    static QStringList HelpLines();

    // Placed over owner (centred on it) when one is given.
    explicit TFrmHelp(QWidget *owner = nullptr);

    QPlainTextEdit *Memo1 = nullptr;
};
