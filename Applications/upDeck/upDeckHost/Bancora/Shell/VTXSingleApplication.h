#pragma once

// One instance of the main program per user. A later start finds the running
// one and hands it a message (a file to open) instead of opening a second
// window.
//
// The running instance holds a lock file in a folder of the user's own (the
// runtime folder, or one made under the cache folder) and listens there on a
// local socket that only the user can reach. A lock left by an
// instance that died is taken over, so a crash never blocks the next start.
// Every message goes over a connection of its own, so none is lost when two
// starts come close together.

#include <QApplication>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace Veltrix {

class CVTXSingleInstanceChannel : public QObject {
    Q_OBJECT
public:
    // The longest message in UTF-8 bytes; longer ones are cut at a character boundary.
    static constexpr int kMaxMessageBytes = 4094;
    // The most read from one connection; the rest is never taken in.
    static constexpr int kMaxReadBytes = 64 * 1024;

    explicit CVTXSingleInstanceChannel(const QString& key);
    ~CVTXSingleInstanceChannel() override;

    // True when another instance holds the key.
    bool isRunning() const { return m_running; }
    // False in the first instance; else hands the message to the running one.
    bool sendMessage(const QString& message);

    // The bytes of a message as they travel: UTF-8, at most kMaxMessageBytes,
    // never ending inside a character.
    static QByteArray CutMessage(const QString& message);
    // Lock file and socket of a key for the current user, in the user's runtime
    // folder or, without a private one, in a folder made (0700) under the
    // user's cache folder; empty when neither can be had.
    static QString LockFilePath(const QString& key);
    static QString ServerName(const QString& key);

signals:
    void messageAvailable(QString message);

public slots:
    void checkForMessage();

private:
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    bool m_running = false;
    std::unique_ptr<QLocalServer> m_server;
};

class CVTXSingleApplication : public QApplication {
    Q_OBJECT
public:
    CVTXSingleApplication(int& argc, char** argv, int flags, const QString& key);
    ~CVTXSingleApplication() override;

    bool isRunning() const { return m_channel->isRunning(); }
    bool sendMessage(const QString& message) { return m_channel->sendMessage(message); }

signals:
    void messageAvailable(QString message);

public slots:
    void checkForMessage() { m_channel->checkForMessage(); }

private:
    std::unique_ptr<CVTXSingleInstanceChannel> m_channel;
};

}  // namespace Veltrix
