#pragma once

// Pieces shared by the library's windows.
//
// The windows run their handlers through RunShowingErrors (MBForm.h), so that no
// error leaves them: it is shown as an error note and the window stays as it was.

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
