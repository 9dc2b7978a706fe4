/*
 * Starts other programs and opens addresses. Program starts build an argument vector and go
 * through Platform::RunProgram, either detached or waiting. OpenUrl uses a replaceable opener that
 * is held under a mutex and falls back to QDesktopServices when none is set.
 */
#include "VTXLauncher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <string>
#include <vector>

#include "VTXPlatformProcess.h"

namespace Veltrix {

namespace {

// Guards g_opener, which SetUrlOpener and OpenUrl may use from different threads.
std::mutex g_openerMutex;
std::function<bool(const QUrl&)> g_opener;

std::vector<std::string> ArgumentVector(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> argv;
    argv.reserve(static_cast<std::size_t>(arguments.size()) + 1);
    // The program path is encoded with the file-name encoding, while the arguments use
    // toStdString's UTF-8.
    argv.push_back(QFile::encodeName(program).toStdString());
    for (const QString& a : arguments)
        argv.push_back(a.toStdString());
    return argv;
}

}  // namespace

QString ProgramBesideSelf(const QString& name)
{
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty())
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return QDir(folder).filePath(name);
}

bool StartProgram(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    // false asks for no waiting, and a result of 0 is taken to mean the program started.
    return Platform::RunProgram(ArgumentVector(program, arguments), false) == 0;
}

int RunProgramAndWait(const QString& program, const QStringList& arguments)
{
    // An empty program gives -1 without calling the process layer.
    if (program.isEmpty())
        return -1;
    return Platform::RunProgram(ArgumentVector(program, arguments), true);
}

bool OpenUrl(const QUrl& url)
{
    std::function<bool(const QUrl&)> opener;
    {
        std::lock_guard<std::mutex> lock(g_openerMutex);
        // The opener is copied under the lock and called outside it, so an opener that calls
        // SetUrlOpener does not deadlock.
        opener = g_opener;
    }
    if (opener)
        return opener(url);
    // An invalid URL returns false before the desktop is asked.
    return url.isValid() && QDesktopServices::openUrl(url);
}

void SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    g_opener = std::move(opener);
}

}  // namespace Veltrix
