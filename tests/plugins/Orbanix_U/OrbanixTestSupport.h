#pragma once

// What the mixer's plug-in tests share: eight-channel fixture files, runs of
// the bundle through the test host with the points it reported, and sox's
// view of an output channel.

#include <sndfile.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostRun.h"
#include "PluginHostRun.h"

namespace orbanixtest {

constexpr int kRate = 48000;

using kalxtest::Wav;

// 32-bit float WAV at the mixer's rate, so the host feeds exactly these values.
inline bool WriteWav(const std::string& path, int channels, std::int64_t frames,
                     const std::function<float(std::int64_t, int)>& sample)
{
    return kalxtest::WriteFloatWav(path, kRate, channels, frames, sample);
}

inline Wav ReadWav(const std::string& path)
{
    return kalxtest::ReadFloatWav(path);
}

// Runs a program with an argument list; its exit code (-1 when it did not
// finish) and what it wrote to its standard error.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* errors = nullptr)
{
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    QProcess process;
    process.start(QString::fromStdString(program), list);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (errors)
        *errors = process.readAllStandardError().toStdString();
    return process.exitCode();
}

// One run of the mixer in the test host, its log read back.
class HostRun : public fwtest::HostRun {
public:
    explicit HostRun(const std::vector<std::string>& args) : fwtest::HostRun(WithPlugin(args)) {}

    // Output parameter points by block: id to value.
    std::map<int, std::map<int, double>> Outputs() const
    {
        std::map<int, std::map<int, double>> found;
        for (const QJsonObject& o : All("output"))
            found[o["block"].toInt()][o["id"].toInt()] = o["value"].toDouble();
        return found;
    }
    std::string State() const { return First("state")["text"].toString().toStdString(); }

private:
    static std::vector<std::string> WithPlugin(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"--plugin", KALX_ORBANIX_PLUGIN};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
};

// sox's "Max level" of one channel of a file; -1 when sox gives none.
inline double SoxMaxLevel(const std::string& sox, const std::string& path, int channel)
{
    std::string errors;
    if (RunProgram(sox, {path, "-n", "remix", std::to_string(channel), "stats"}, &errors) != 0)
        return -1;
    const std::size_t at = errors.find("Max level");
    if (at == std::string::npos)
        return -1;
    return std::stod(errors.substr(errors.find_first_of("-0123456789.", at)));
}

// A configuration message for the test host: block, command, address, data.
inline std::string Config(int block, int command, const std::string& address, const std::string& data)
{
    return std::to_string(block) + ":" + std::to_string(command) + ":" + address + ":" + data;
}

}  // namespace orbanixtest
