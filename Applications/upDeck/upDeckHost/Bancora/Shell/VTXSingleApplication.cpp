#include "VTXSingleApplication.h"

#include <QDebug>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

#include <memory>

namespace Veltrix {

namespace {

QString UserTag() { return QString::number(static_cast<qulonglong>(::getuid())); }

QString SafeKey(const QString& key)
{
    QString safe = key;
    for (QChar& c : safe)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return safe;
}

}  // namespace

QString CVTXSingleInstanceChannel::LockFilePath(const QString& key)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + SafeKey(key) + QLatin1Char('-') + UserTag() + QStringLiteral(".lock");
}

QString CVTXSingleInstanceChannel::ServerName(const QString& key)
{
    return SafeKey(key) + QLatin1Char('-') + UserTag();
}

QByteArray CVTXSingleInstanceChannel::CutMessage(const QString& message)
{
    QByteArray bytes = message.toUtf8();
    if (bytes.size() <= kMaxMessageBytes)
        return bytes;
    int end = kMaxMessageBytes;
    // Step back over continuation bytes so that no character is split.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

CVTXSingleInstanceChannel::CVTXSingleInstanceChannel(const QString& key) : m_key(key)
{
    m_lock = std::make_unique<QLockFile>(LockFilePath(key));
    // A lock whose owner has died is stale at once; a live owner keeps it for ever.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_running = m_lock->error() == QLockFile::LockFailedError;
        if (!m_running)
            qDebug() << "Unable to create single instance.";
        m_lock.reset();
        return;
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(ServerName(key));
    if (!m_server->listen(ServerName(key))) {
        qDebug() << "Unable to create single instance.";
        m_server.reset();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &CVTXSingleInstanceChannel::checkForMessage);
}

CVTXSingleInstanceChannel::~CVTXSingleInstanceChannel()
{
    if (m_server)
        m_server->close();
    m_server.reset();
    if (m_lock)
        m_lock->unlock();
}

void CVTXSingleInstanceChannel::checkForMessage()
{
    if (!m_server)
        return;
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // A message is complete when its sender closes the connection.
        struct Pending {
            QByteArray bytes;
            bool done = false;
        };
        auto pending = std::make_shared<Pending>();
        const auto finish = [this, socket, pending] {
            if (pending->done)
                return;
            pending->done = true;
            pending->bytes.append(socket->readAll());
            socket->deleteLater();
            emit messageAvailable(QString::fromUtf8(pending->bytes.left(kMaxMessageBytes)));
        };
        connect(socket, &QLocalSocket::readyRead, socket, [socket, pending] { pending->bytes.append(socket->readAll()); });
        connect(socket, &QLocalSocket::disconnected, this, finish);
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish();
    }
}

bool CVTXSingleInstanceChannel::sendMessage(const QString& message)
{
    if (!m_running)
        return false;
    QLocalSocket socket;
    socket.connectToServer(ServerName(m_key));
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(CutMessage(message));
    socket.waitForBytesWritten(3000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(3000);
    return true;
}

CVTXSingleApplication::CVTXSingleApplication(int& argc, char** argv, int flags, const QString& key)
    : QApplication(argc, argv, flags), m_channel(std::make_unique<CVTXSingleInstanceChannel>(key))
{
    connect(m_channel.get(), &CVTXSingleInstanceChannel::messageAvailable, this,
            &CVTXSingleApplication::messageAvailable);
}

CVTXSingleApplication::~CVTXSingleApplication() = default;

}  // namespace Veltrix
