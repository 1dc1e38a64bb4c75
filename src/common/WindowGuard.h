#pragma once

// Runs a handler of one of the library's windows so that no error leaves it:
// a server or statement error is shown as an error note and the window stays
// as it was. True when the handler ran to its end.

#include "CmErrors.h"
#include "MBForm.h"

#include <QString>
#include <exception>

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
