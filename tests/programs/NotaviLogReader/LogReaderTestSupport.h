#pragma once

// Shared pieces of the log reader tests: the program's application setup
// (Czech translation, style sheet, settings names), court log entries written
// by the log record class, and a fake device answering "/devicestatus".

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <boost/logic/tribool.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "GuiFixtures.h"
#include "HashAndLogConfigs/VTXLogDescription.h"
#include "LogReaderApp.h"
#include "NotaviLogReader.h"
#include "VTXDictionary.h"

namespace LogReaderTest {

// The log reader's identity, translations and style sheet on the test application, once.
inline void SetUpApplication()
{
    static const bool done = [] {
        SetLogReaderIdentity();
        SetUpLogReaderApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
        return true;
    }();
    (void)done;
}

struct sEntry {
    std::string name;
    std::string time;
    boost::logic::tribool internal = false;
    std::string level1;
    std::string level2;
    std::string room;
    std::string version = "4.0.0";
};

// Writes one court log entry, `ageSeconds` old by its modification time.
inline void WriteEntry(const std::string& path, const sEntry& e, int ageSeconds)
{
    Veltrix::CVTXLogDescription entry(2);
    entry.logName = e.name;
    entry.logTime = e.time;
    entry.internalAppLog = e.internal;
    entry.level1Text = e.level1;
    entry.level2Text = e.level2;
    entry.roomName = e.room;
    entry.appVersion = e.version;
    ASSERT_EQ(entry.getDictionary()->SaveToFile(path), 0) << path;
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Starts a load of `folder` the way the program's start does and waits for its end.
inline void Load(NotaviLogReader& window, const std::string& folder)
{
    window.SetStartParameters(QString::fromStdString(folder), QString(), QString());
    ASSERT_TRUE(WaitFor([&] { return !window.IsLoading() && window.isEnabled(); }));
}

// A log reader window in a settings sandbox, with boxes answered by the test.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpApplication();
        window = std::make_unique<NotaviLogReader>();
        table = window->findChild<QTableWidget*>("tableWidget");
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override { window.reset(); }

    Veltrix::GuiTest::CSettingsSandbox settings;
    Veltrix::GuiTest::CBoxResponder boxes;
    TempDir logs;
    std::unique_ptr<NotaviLogReader> window;
    QTableWidget* table = nullptr;
};

// A device on 127.0.0.1 (random port) answering every request with the set
// body after the set delay; notes what was asked and when.
class FakeDevice {
public:
    struct sRequest {
        QByteArray path;
        qint64 atMs;  // since the clock was last restarted
    };

    FakeDevice()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        m_clock.start();
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                Accept(socket);
        });
    }

    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    void SetReply(const QByteArray& body, int delayMs = 0)
    {
        m_body = body;
        m_delayMs = delayMs;
    }
    void RestartClock() { m_clock.restart(); }
    const std::vector<sRequest>& Requests() const { return m_requests; }
    int Answered() const { return m_answered; }

private:
    static constexpr int kMaxConnections = 64;  // a test never needs more

    void Accept(QTcpSocket* socket)
    {
        socket->setParent(&m_server);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (++m_connections > kMaxConnections) {
            socket->abort();
            return;
        }
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n") || buffer->size() > 65536)
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            m_requests.push_back({requestLine.value(1), m_clock.elapsed()});
            buffer->clear();
            const QByteArray body = m_body;
            QTimer::singleShot(m_delayMs, socket, [this, socket, body] {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
                ++m_answered;
            });
        });
    }

    QTcpServer m_server;
    QElapsedTimer m_clock;
    QByteArray m_body = "{\"error-code\":0}";
    int m_delayMs = 0;
    int m_connections = 0;
    int m_answered = 0;
    std::vector<sRequest> m_requests;
};

}  // namespace LogReaderTest
