#pragma once

// Presence of a window class across processes: a program that owns a window of
// a class answers on a local socket named after the class, so another process
// can ask whether such a window exists (one server per machine, the client's
// test before it starts a server) and send it a text (the updater's
// new-version report). Connecting is the whole question; a text is sent as
// UTF-16 after a 4-byte length. A request (the server's maintenance commands)
// is sent the same way with the top bit of the length set and is answered
// with a text in the same form before the connection closes; only a process
// of the same user (or root) gets an answer from the handler.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

class TWindowPresence : public QObject {
    Q_OBJECT

public:
    explicit TWindowPresence(QObject *parent = nullptr);
    ~TWindowPresence() override;

    // Starts answering for the class. False when another live process already
    // answers for it (or the socket cannot be made); a socket left behind by a
    // process that died is taken over.
    bool Claim(const QString &className);
    // Stops answering.
    void Release();
    bool Claimed() const;

    // Whether some process answers for the class.
    static bool IsPresent(const QString &className, int timeoutMs = 500);
    // Sends a text to the process that answers for the class; false when none
    // does or the text could not be delivered.
    static bool SendText(const QString &className, const QString &text, int timeoutMs = 2000);
    // The local socket name that stands for the class.
    static QString SocketName(const QString &className);

    // Sends a request to the process that answers for the class and waits
    // for its answer; nothing when none answers, the connection breaks or
    // no answer comes within the time (-1: no limit).
    static std::optional<QString> Request(const QString &className, const QString &text,
                                          int timeoutMs);
    // Answers the requests that arrive while the class is claimed; without
    // a handler a request is answered with an empty text. Runs on the
    // owner's thread.
    using TRequestHandler = std::function<QString(const QString &request)>;
    void SetRequestHandler(TRequestHandler handler) { FHandler = std::move(handler); }
    // The answer to a request of another user.
    static QString RefusedAnswer();

signals:
    // A text sent with SendText arrived.
    void TextReceived(const QString &text);

private:
    void Accept();
    TRequestHandler FHandler;

    QLocalServer *FServer = nullptr;
    // Held while the class is claimed, so that two processes starting at once
    // cannot both take it (replacing a socket file does not fail by itself).
    std::unique_ptr<QLockFile> FLock;
};
