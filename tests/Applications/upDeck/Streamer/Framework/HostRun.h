/*
 * Builds one shell command for the plug-in test host from the given arguments, runs it
 * synchronously through std::system, then parses the JSON log it wrote line by line. The
 * constructor does all of this, so a HostRun is ready to query as soon as it exists: parsed
 * objects go to lines and anything else to badLines, both in file order. The host's standard error
 * is kept whole in stderrText. All and First then filter lines by their "event" field, and each
 * run writes into its own TempDir held as m_dir.
 */
#pragma once

// Runs the plug-in test host with a list of arguments and reads back its
// JSON lines.

#include <sys/wait.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace fwtest {

inline std::string BundlePath(const std::string& name)
{
    // The bundle lives in the directory fixed at build time by KALX_TEST_PLUGIN_DIR; for name
    // "KalxFw_Streamer" the result ends in "/KalxFw_Streamer.vst3".
    return std::string(KALX_TEST_PLUGIN_DIR) + "/" + name + ".vst3";
}

class HostRun {
public:
    explicit HostRun(const std::vector<std::string>& args)
    {
        const std::string log = m_dir.file("log.jsonl");
        std::string command = KALX_PLUGIN_HOST;
        for (const std::string& a : args)
            command += " " + Quote(a);
        // The shell redirects the host's standard error into a second file in the same directory,
        // so it is read back below instead of mixing into the test's own output.
        command += " --log " + Quote(log) + " 2>" + Quote(m_dir.file("stderr.txt"));
        const int status = std::system(command.c_str());
        // A host ended by a signal has no exit status, so code is -1 in that case, the same value
        // as its default.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
            // A line that is not valid JSON, or is valid JSON but not an object such as an array,
            // is kept verbatim in badLines instead of being dropped.
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                badLines.push_back(line);
            else
                lines.push_back(doc.object());
        }
        std::ifstream err(m_dir.file("stderr.txt"));
        stderrText.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    }

    std::vector<QJsonObject> All(const char* event) const
    {
        std::vector<QJsonObject> found;
        for (const QJsonObject& o : lines)
            if (o["event"].toString() == event)
                found.push_back(o);
        return found;
    }
    QJsonObject First(const char* event) const
    {
        const std::vector<QJsonObject> found = All(event);
        // An event that never appeared gives an empty object, so a chained lookup such as
        // First("x")["cid"].toString() reads as an empty string.
        return found.empty() ? QJsonObject() : found.front();
    }

    int code = -1;
    std::vector<QJsonObject> lines;
    std::vector<std::string> badLines;
    std::string stderrText;

private:
    // Wraps s in single quotes for the shell and turns each embedded quote into close, escaped
    // quote, reopen; the input it's becomes 'it'\''s'.
    static std::string Quote(const std::string& s)
    {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    TempDir m_dir;
};

}  // namespace fwtest
