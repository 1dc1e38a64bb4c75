// The client program of the workstations.
#include "CmAPI.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTextStream(stdout) << "Finance"
                        << FileVersionText(QCoreApplication::applicationFilePath(), true)
                        << Qt::endl;
    return 0;
}
