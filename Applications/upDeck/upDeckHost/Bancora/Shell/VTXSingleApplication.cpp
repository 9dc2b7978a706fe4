#include "VTXSingleApplication.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// A folder that no other user can enter: the runtime folder when it is one,
// else one of our own under the user's cache folder. Never the shared
// temporary folder, where another user could hold the lock or listen in the
// program's place. Empty when there is no such folder.
QString UserFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return QString();
    const QString folder = cache + QStringLiteral("/kalx-runtime");
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st;
    // A folder of ours left with wider rights is narrowed; anyone else's is not used.
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
    return IsPrivateFolder(path) ? folder : QString();
}

QString BasePath(const QString& key)
{
    const QString folder = UserFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + SafeKey(key) + QLatin1Char('-') + UserTag();
}

}  // namespace

QString CVTXSingleInstanceChannel::LockFilePath(const QString& key)
{
    const QString base = BasePath(key);
    return base.isEmpty() ? base : base + QStringLiteral(".lock");
}

QString CVTXSingleInstanceChannel::ServerName(const QString& key)
{
    const QString base = BasePath(key);
    return base.isEmpty() ? base : base + QStringLiteral(".socket");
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
    const QString lockPath = LockFilePath(key);
    if (lockPath.isEmpty()) {
        qDebug() << "Unable to create single instance.";
        return;
    }
    m_lock = std::make_unique<QLockFile>(lockPath);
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
            pending->bytes.append(socket->read(kMaxReadBytes - pending->bytes.size()));
            socket->deleteLater();
            emit messageAvailable(QString::fromUtf8(pending->bytes.left(kMaxMessageBytes)));
        };
        // A message is a few kilobytes; a sender that goes on is cut off.
        socket->setReadBufferSize(kMaxReadBytes);
        connect(socket, &QLocalSocket::readyRead, socket, [socket, pending, finish] {
            if (pending->done)
                return;
            pending->bytes.append(socket->read(kMaxReadBytes - pending->bytes.size()));
            if (pending->bytes.size() >= kMaxReadBytes) {
                finish();
                socket->abort();
            }
        });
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
