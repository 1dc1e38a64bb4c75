#pragma once

// Pieces shared by the library's windows.
//
// RunShowingErrors runs a handler of one of the windows so that no error leaves it:
// a server or statement error is shown as an error note and the window stays
// as it was. True when the handler ran to its end.

#include "CmErrors.h"
#include "MBForm.h"

#include <QString>
#include <exception>

class QStatusBar;
class QVBoxLayout;
class QWidget;
class TKPanel;

// A vertical layout of the whole window without margins or spacing.
QVBoxLayout *MakeWindowLayout(QWidget *window);
// A gradient tool-bar panel of a fixed height, added to the layout.
TKPanel *AddToolPanel(QWidget *window, QVBoxLayout *layout, const QString &name, int height);
// A status bar without size grip, added to the layout.
QStatusBar *AddStatusBar(QWidget *window, QVBoxLayout *layout);

template <typename Body> bool RunShowingErrors(Body &&body) {
    try {
        body();
        return true;
    } catch (const ECmError &error) {
        ShowErrorNote(error.message());
    } catch (const std::exception &error) {
        ShowErrorNote(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
