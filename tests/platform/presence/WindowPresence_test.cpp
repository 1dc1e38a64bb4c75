// Presence of a window class across processes through a local socket.
#include "presence/WindowPresence.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A class name no other test or program uses.
QString uniqueClass() {
    // A fresh UUID in its braced, hyphenated form, so each test gets a class no one else holds and
    // SocketName has to map the braces.
    return QUuid::createUuid().toString();
}

TEST(WindowPresence, OneOwnerPerClassUntilReleased) {
    const QString cls = uniqueClass();
    // Nothing owns a freshly made class, so the probe must answer false rather than find an owner.
    EXPECT_FALSE(TWindowPresence::IsPresent(cls));

    TWindowPresence first;
    ASSERT_TRUE(first.Claim(cls));
    EXPECT_TRUE(first.Claimed());
    EXPECT_TRUE(TWindowPresence::IsPresent(cls));
    EXPECT_FALSE(TWindowPresence::IsPresent(uniqueClass()));

    TWindowPresence second;
    // While first holds the class, a second claim fails and leaves second unclaimed.
    EXPECT_FALSE(second.Claim(cls));
    EXPECT_FALSE(second.Claimed());
    EXPECT_TRUE(first.Claimed()); // the owner keeps answering

    // Release gives up the socket, so the class reads as absent and the other object can now claim
    // it.
    first.Release();
    EXPECT_FALSE(TWindowPresence::IsPresent(cls));
    EXPECT_TRUE(second.Claim(cls));
    EXPECT_TRUE(TWindowPresence::IsPresent(cls));
}

TEST(WindowPresence, SocketLeftByADeadProcessIsTakenOver) {
    const QString cls = uniqueClass();
    // A bound socket file that nobody listens on, as a killed program leaves it.
    const QByteArray path =
        QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + TWindowPresence::SocketName(cls));
    // Binding creates the socket file under the temp folder; closing it without listen leaves a
    // file that nobody answers on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict less-than keeps room for the terminating zero that value-initialising address
    // already put in sun_path.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path)));
    // A socket file with no listener does not count as an owner.
    EXPECT_FALSE(TWindowPresence::IsPresent(cls));

    TWindowPresence presence;
    // Claim has to take over the dead file instead of failing on it.
    EXPECT_TRUE(presence.Claim(cls));
    EXPECT_TRUE(TWindowPresence::IsPresent(cls));
}

TEST(WindowPresence, TextsReachTheOwner) {
    const QString cls = uniqueClass();
    TWindowPresence owner;
    ASSERT_TRUE(owner.Claim(cls));
    QSignalSpy received(&owner, &TWindowPresence::TextReceived);

    // The sender waits for the owner, which answers from this thread's loop.
    const QString version = QStringLiteral("1.0.0.2 新版本");
    bool sent = false;
    QThread *sender =
        QThread::create([&] { sent = TWindowPresence::SendText(cls, version, 5000); });
    sender->start();
    ASSERT_TRUE(received.wait(5000));
    // Join before deleting the thread and before reading sent, which the lambda writes.
    sender->wait();
    delete sender;
    EXPECT_TRUE(sent);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), version);

    // With no owner for a new class the send fails within its 500 ms limit.
    EXPECT_FALSE(TWindowPresence::SendText(uniqueClass(), version, 500));
}

TEST(WindowPresence, NamesAreSafeAndAnEmptyClassIsNobody) {
    // Letters are upper-cased and digits and hyphens kept, while the braces here, and the two
    // dots, slash and space of "../x y", each become an underscore, giving "___X_Y".
    EXPECT_EQ(TWindowPresence::SocketName(QStringLiteral("{858f0386-c209}")),
              QStringLiteral("finance-window-_858F0386-C209_"));
    EXPECT_EQ(TWindowPresence::SocketName(QStringLiteral("../x y")),
              QStringLiteral("finance-window-___X_Y"));
    TWindowPresence presence;
    // An empty class can be neither claimed, found nor sent to.
    EXPECT_FALSE(presence.Claim(QString()));
    EXPECT_FALSE(TWindowPresence::IsPresent(QString()));
    EXPECT_FALSE(TWindowPresence::SendText(QString(), QStringLiteral("x")));
}

} // namespace
