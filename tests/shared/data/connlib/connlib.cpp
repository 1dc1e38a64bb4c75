// Test library: holds its own copy of the data-access code and so its own
// client connection. Texts cross as zero-terminated UTF-16 owned here.
#include "ClientConnection.h"
#include "CmAPI.h"
#include "CmErrors.h"
#include "Table.h"

#include <QtGlobal>

namespace {

QString LastText;

const char16_t *keep(const QString &text) {
    LastText = text;
    return reinterpret_cast<const char16_t *>(LastText.utf16());
}

QString textOf(const char16_t *text) {
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

} // namespace

// Points this library's program folder (and so its config.ini) at a folder
// and returns the address of its connection, 0 when it cannot connect.
extern "C" Q_DECL_EXPORT quintptr connlib_connect(const char16_t *appPath) {
    SetAppPath(textOf(appPath));
    try {
        return reinterpret_cast<quintptr>(GetConnection());
    } catch (const ECmError &) {
        return 0;
    }
}

// Runs a statement without rows; empty or the error's text.
extern "C" Q_DECL_EXPORT const char16_t *connlib_execute(const char16_t *sql) {
    try {
        TClientDataSet *shared = GetConnection()->DataSet();
        shared->Close();
        shared->SetCommandText(textOf(sql));
        shared->Execute();
        return keep(QString());
    } catch (const ECmError &error) {
        return keep(error.message());
    }
}

// Opens a table component on a mapping file over this library's connection;
// the number of rows, or -1 with the error kept for connlib_last_text.
extern "C" Q_DECL_EXPORT int connlib_table_rows(const char16_t *mappingFile) {
    try {
        TKTable table;
        table.SetRemoteServer(GetConnection()->RemoteServer());
        if (!table.LoadMappingFile(textOf(mappingFile)))
            return -1;
        table.Open();
        return table.DataSet()->RecordCount();
    } catch (const ECmError &error) {
        keep(error.message());
        return -1;
    }
}

extern "C" Q_DECL_EXPORT const char16_t *connlib_last_text() {
    return reinterpret_cast<const char16_t *>(LastText.utf16());
}

extern "C" Q_DECL_EXPORT void connlib_free() {
    FreeConnection();
}
