#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

// A plain HTTP peer on 127.0.0.1 for tests (a KALX unit or a backup
// recorder): answers each GET path from a script and records the paths asked
// for. It runs on the thread that made it, so the test's event loop serves it.
class FakeHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        // Accept and read the request but never answer.
        bool silent = false;
    };
    struct Request {
        QString path;
        qint64 atMs = 0;  // since the server was made
    };

    FakeHttpServer()
    {
        m_clock.start();
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                Serve(socket);
        });
    }
    ~FakeHttpServer()
    {
        for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>())
            socket->abort();
    }
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    quint16 Port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>", as a backup recorder's address.
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }

    // Unscripted paths get 404 with an empty body.
    void Script(const QString& path, const Answer& answer) { m_script[path] = answer; }
    void Script(const QString& path, const QByteArray& json) { m_script[path] = Answer{200, json, 0, false}; }

    std::vector<Request> Requests() const { return m_requests; }
    int Count(const QString& path) const
    {
        int n = 0;
        for (const Request& r : m_requests)
            n += r.path == path ? 1 : 0;
        return n;
    }
    QStringList Paths() const
    {
        QStringList paths;
        for (const Request& r : m_requests)
            paths << r.path;
        return paths;
    }
    void Clear() { m_requests.clear(); }

private:
    void Serve(QTcpSocket* socket)
    {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received]() {
            received->append(socket->readAll());
            if (!received->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> requestLine = received->left(received->indexOf("\r\n")).split(' ');
            received->clear();
            const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
            m_requests.push_back(Request{path, m_clock.elapsed()});
            const Answer answer = m_script.value(path, Answer{404, QByteArray(), 0, false});
            if (answer.silent)
                return;
            QTimer::singleShot(answer.delayMs, socket, [socket, answer]() {
                QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
                response += "Content-Type: application/json\r\nContent-Length: " +
                            QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
                socket->write(response);
                socket->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    QElapsedTimer m_clock;
    QMap<QString, Answer> m_script;
    std::vector<Request> m_requests;
};
