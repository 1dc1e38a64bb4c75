// Test library A: makes a window that answers messages and publishes
// properties, under a window class name.
#include "CmWindowAPI.h"

#include <QWidget>

// A QWidget-based window that answers two custom messages. It publishes MappingFile and RightFlags
// through Q_PROPERTY, so code outside this library can set and read them by name.
class TCrossTarget : public TMessageWindow<QWidget> {
    Q_OBJECT
    Q_PROPERTY(QString MappingFile READ MappingFile WRITE SetMappingFile)
    Q_PROPERTY(int RightFlags READ RightFlags WRITE SetRightFlags)

public:
    QString MappingFile() const { return FMappingFile; }
    void SetMappingFile(const QString &value) { FMappingFile = value; }
    int RightFlags() const { return FRightFlags; }
    void SetRightFlags(int value) { FRightFlags = value; }

    // Text from the last CMM_ADDNODE message; crossa_last_text reads it through a cast.
    QString FLastText;

protected:
    // Returns true for the two messages it handles and false for all others; the value placed in
    // message.Result is what the sender gets back.
    bool WndProc(TMessage &message) override {
        if (message.Msg == CMM_SETPROPERTY) {
            message.Result = SetPropertyByMessage(this, message);
            return true;
        }
        if (message.Msg == CMM_ADDNODE) {
            FLastText = LParamText(message);
            // A fixed answer, so a sender can tell the message reached this window.
            message.Result = 42;
            return true;
        }
        return false;
    }

private:
    QString FMappingFile;
    int FRightFlags = 0;
};

namespace {
// Holds the last text handed out, so the returned pointer stays valid until the next call replaces
// it.
QString LastResult;

} // namespace

// Creates the window and returns its handle; the window lives until crossa_destroy_window deletes
// it.
extern "C" Q_DECL_EXPORT quintptr crossa_create_window(const char16_t *className) {
    auto *window = new TCrossTarget;
    SetWindowClassName(window, QString::fromUtf16(className));
    return WindowHandle(window);
}

extern "C" Q_DECL_EXPORT void crossa_destroy_window(quintptr handle) {
    delete WindowFromHandle(handle);
}

extern "C" Q_DECL_EXPORT const char16_t *crossa_last_text(quintptr handle) {
    QWidget *window = WindowFromHandle(handle);
    // A handle with no window reads as an empty string.
    LastResult = window != nullptr ? static_cast<TCrossTarget *>(window)->FLastText : QString();
    return reinterpret_cast<const char16_t *>(LastResult.utf16());
}

#include "crossa.moc"
