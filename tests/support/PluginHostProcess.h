#pragma once

// The plug-in test host run as a child process on one bundle: its JSON lines
// read back by event, its standard error kept in a file.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"

extern char** environ;

class PluginHostProcess {
public:
    PluginHostProcess(const std::string& host, const std::string& plugin, const TempDir& dir,
                      std::vector<std::string> args, const std::string& name = "host")
        : m_log(dir.file(name + ".jsonl")), m_err(dir.file(name + ".err"))
    {
        m_args = {host, "--plugin", plugin};
        m_args.insert(m_args.end(), args.begin(), args.end());
        m_args.push_back("--log");
        m_args.push_back(m_log);
    }
    PluginHostProcess(const PluginHostProcess&) = delete;
    PluginHostProcess& operator=(const PluginHostProcess&) = delete;
    ~PluginHostProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
    }

    const std::vector<std::string>& Args() const { return m_args; }

    // Starts the host in the background; false when it could not start.
    bool Start()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (std::string& a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }
    // Exit code, or -signal when killed; -1000 when there is nothing to wait for.
    int Wait()
    {
        int status = 0;
        if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid)
            return -1000;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    int Run() { return Start() ? Wait() : -1000; }
    void Kill()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
    }

    // The whole command for a shell (inside a private mount namespace, say),
    // its standard error into the same file.
    std::string Command() const
    {
        std::string command;
        for (const std::string& a : m_args)
            command += (command.empty() ? "" : " ") + Quote(a);
        return command + " 2>" + Quote(m_err);
    }

    static std::string Quote(const std::string& s)
    {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    std::vector<QJsonObject> Lines(const char* event) const
    {
        std::vector<QJsonObject> out;
        std::ifstream in(m_log);
        std::string line;
        while (std::getline(in, line)) {
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line));
            if (doc.isObject() && doc.object()["event"].toString() == event)
                out.push_back(doc.object());
        }
        return out;
    }

    // (block, value) of every output point of one parameter.
    std::vector<std::pair<int, double>> Outputs(int id) const
    {
        std::vector<std::pair<int, double>> out;
        for (const QJsonObject& o : Lines("output"))
            if (o["id"].toInt() == id)
                out.emplace_back(o["block"].toInt(), o["value"].toDouble());
        return out;
    }

    std::string Stderr() const
    {
        std::ifstream in(m_err);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::vector<std::string> m_args;
    std::string m_log, m_err;
    pid_t m_pid = -1;
};
