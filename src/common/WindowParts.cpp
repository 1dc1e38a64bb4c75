#include "WindowParts.h"

#include "KPanel.h"

#include <QStatusBar>
#include <QVBoxLayout>

QVBoxLayout *MakeWindowLayout(QWidget *window) {
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

TKPanel *AddToolPanel(QWidget *window, QVBoxLayout *layout, const QString &name, int height) {
    auto *panel = new TKPanel(window);
    panel->setObjectName(name);
    panel->setFixedHeight(height);
    layout->addWidget(panel);
    return panel;
}

QStatusBar *AddStatusBar(QWidget *window, QVBoxLayout *layout) {
    auto *statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("SbState"));
    statusBar->setSizeGripEnabled(false);
    layout->addWidget(statusBar);
    return statusBar;
}
