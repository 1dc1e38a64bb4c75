// The server program: owns the database and serves it over TCP.
#include "CmAPI.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "Server" << FileVersionText(QCoreApplication::applicationFilePath(), true)
                        << Qt::endl;
    return 0;
}
