/*
 * Builds ISO images with xorriso and burns them to optical drives, running the tool through Run so
 * a runner set by SetDiscToolRunner can take the place of RunDiscTool. CreateIsoImage turns each
 * file into a graft point under a volume name made by VolumeName, and gives the run a time limit
 * from BuildLimitMs. BurnIsoImage first checks the image, then gets its target from
 * ChooseBurnDrive, which accepts only drives from GetOpticalDrives. The process-wide state is the
 * runner, guarded by a mutex, and the atomic stop flag that every real run watches. ToolMessages
 * turns the tool's standard error into one error entry.
 */
#include "VTXDiscImage.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "VTXFileUtils.h"
#include "VTXProcessUtils.h"
#include "VTXSystemHelpers.h"

namespace Veltrix {

namespace {

const char* const kXorriso = "/usr/bin/xorriso";
// Volume names longer than this are refused by the image format.
constexpr int kMaxVolumeNameBytes = 32;
// A build gets this much plus a second for every 10 MB of its files.
constexpr qint64 kBuildBaseMs = 120000;
constexpr qint64 kBuildBytesPerSecond = 10 * 1000 * 1000;
// One hour for a whole burn, whatever the image size.
constexpr int kBurnLimitMs = 60 * 60 * 1000;

std::mutex g_runnerMutex;
DiscToolRunner g_runner;
// Handed to every real run by address, so setting it reaches runs already started.
std::atomic<bool> g_stopTools{false};

// Copies the runner under the lock and calls it after the lock is released, so a long run never
// blocks SetDiscToolRunner and a runner swapped mid-run does not affect it.
DiscToolRun Run(const std::vector<std::string>& argv, int timeoutMs)
{
    DiscToolRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        runner = g_runner;
    }
    return runner ? runner(argv, timeoutMs) : RunDiscTool(argv, timeoutMs);
}

// The title cut to what a volume name holds, never inside a character.
QString VolumeName(const QString& title)
{
    // With no title the name is the local time; the part after the dot is milliseconds times ten,
    // padded to four digits, so 7 ms gives "0070".
    if (title.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTime();
        return now.toString(QStringLiteral("yyyyMMdd-HHmmss.")) +
               QStringLiteral("%1").arg(now.time().msec() * 10, 4, 10, QLatin1Char('0'));
    }
    QString cut;
    int bytes = 0;
    for (int i = 0; i < title.size();) {
        // A surrogate pair is taken as one character, so the cut never splits it; 16 letters of
        // two UTF-8 bytes each fill all 32 bytes, and a 17th stops the loop.
        const int units = (title.at(i).isHighSurrogate() && i + 1 < title.size()) ? 2 : 1;
        const QString character = title.mid(i, units);
        bytes += character.toUtf8().size();
        if (bytes > kMaxVolumeNameBytes)
            break;
        cut += character;
        i += units;
    }
    return cut;
}

// In a graft point "\" and "=" stand for themselves only when escaped.
QString EscapeGraftPart(QString text)
{
    // Backslashes are doubled first; otherwise the backslash added before "=" would be doubled
    // too.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('='), QStringLiteral("\\="));
    return text;
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

int BuildLimitMs(const QStringList& files)
{
    qint64 bytes = 0;
    for (const QString& f : files) {
        const QFileInfo info(f);
        bytes += info.isDir() ? qint64(GetDirectorySize(f)) : info.size();
    }
    // Integer division counts only whole 10 MB steps: 25,000,000 bytes give 2 seconds, so 122000
    // ms. The result is clamped so that very large totals still fit an int.
    const qint64 ms = kBuildBaseMs + bytes / kBuildBytesPerSecond * 1000;
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

// xorriso's messages without the greeting it always writes and without empty lines.
QString ToolMessages(const std::string& text)
{
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.data(), int(text.size())).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || (trimmed.startsWith(QStringLiteral("xorriso ")) &&
                                  trimmed.endsWith(QStringLiteral("libburnia project."))))
            continue;
        lines << trimmed;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// An empty argv gives a run that did not end, with exit code -1.
DiscToolRun RunDiscTool(const std::vector<std::string>& argv, int timeoutMs)
{
    DiscToolRun run;
    if (argv.empty())
        return run;
    // File names are UTF-8 whatever the caller's locale; without this the
    // image's long names lose their accented letters.
    run.ended = RunAndCaptureErrors(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), timeoutMs,
                                    run.errors, &run.exitCode, {"LC_ALL=C.UTF-8"}, &g_stopTools);
    return run;
}

void StopDiscTools(bool stop) { g_stopTools = stop; }

bool AreDiscToolsStopped() { return g_stopTools.load(); }

void SetDiscToolRunner(DiscToolRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    g_runner = std::move(runner);
}

bool CreateIsoImage(const QStringList& files, const QString& imagePath, const QString& title, QStringList& errors)
{
    if (files.isEmpty()) {
        errors << QStringLiteral("No files to be added to ISO found");
        return false;
    }
    const QFileInfo image(imagePath);
    // isSymLink is checked as well because exists() is false for a link to nothing, and such a
    // link would otherwise stay in the image's place.
    if (image.exists() || image.isSymLink()) {
        if (!QFile::remove(imagePath)) {
            // There is no unmount step, so its error text is always empty.
            errors << QStringLiteral("Can not unmount or erase existing ISO file: ") << imagePath << QString();
            return false;
        }
    }

    // Argument list for mkisofs emulation: ISO level 3, Joliet with long names, Rock Ridge, the
    // volume name, the output path, and graft points for the entries that follow.
    std::vector<std::string> argv = {kXorriso, "-as", "mkisofs", "-quiet", "-iso-level", "3", "-J", "-joliet-long",
                                     "-R", "-V", Utf8(VolumeName(title)), "-o", Utf8(image.absoluteFilePath()),
                                     "-graft-points"};
    for (const QString& f : files) {
        const QFileInfo source(f);
        // Each graft point places the source at the image root under its own name, e.g. a file
        // "a=b" becomes "/a\=b=" followed by its escaped absolute path; a folder is grafted with
        // its contents.
        argv.push_back(Utf8(QLatin1Char('/') + EscapeGraftPart(source.fileName()) + QLatin1Char('=') +
                            EscapeGraftPart(source.absoluteFilePath())));
    }

    const auto start = std::chrono::steady_clock::now();
    const DiscToolRun run = Run(argv, BuildLimitMs(files));
    // Elapsed time is reported only when the run did not end, i.e. it failed to start or was
    // stopped.
    if (!run.ended) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        errors << QStringLiteral("Powershell script failed! Seconds passed: ") + QString::number(seconds.count());
    }
    const QString text = ToolMessages(run.errors);
    if (!text.isEmpty())
        errors << text;
    const QFileInfo built(imagePath);
    // An empty or missing output file also counts as failure, even when exit code is 0.
    const bool ok = run.ended && run.exitCode == 0 && built.isFile() && built.size() > 0;
    // A broken image must never be taken for the finished one.
    if (!ok && built.isFile())
        QFile::remove(imagePath);
    return ok;
}

QString ChooseBurnDrive(const QString& drive, QStringList& errors)
{
    // Translations use the "CVTXDiscImage" context, which matches BurnIsoImage.
    auto tr = [](const char* text) { return QCoreApplication::translate("CVTXDiscImage", text); };
    const QStringList drives = GetOpticalDrives();
    if (drive.isEmpty()) {
        if (drives.size() == 1)
            return drives.front();
        errors << (drives.isEmpty() ? tr("No optical drive found to burn the disc on.")
                                    : tr("Several optical drives found and none chosen to burn the disc on.")) +
                      QLatin1Char(' ') +
                      tr("Choose the drive beside \"Burn to CD/DVD\" in the export preferences.");
        return QString();
    }
    // Only a drive of the list: a drive text from a job can never name a file to write over.
    if (!drives.contains(drive)) {
        errors << tr("The drive %1 is not an optical drive of this computer.").arg(drive) + QLatin1Char(' ') +
                      tr("Choose the drive beside \"Burn to CD/DVD\" in the export preferences.");
        return QString();
    }
    return drive;
}

bool BurnIsoImage(const QString& imagePath, const QString& drive, QStringList& errors)
{
    const QFileInfo image(imagePath);
    // Checked before a drive is chosen, so a missing image fails without looking for drives.
    if (!image.isFile() || !image.isReadable()) {
        errors << QCoreApplication::translate("CVTXDiscImage", "The disc image cannot be read:") + QLatin1Char(' ') +
                      imagePath;
        return false;
    }
    const QString target = ChooseBurnDrive(drive, errors);
    if (target.isEmpty())
        return false;
    // blank=as_needed lets xorriso blank a rewritable disc before writing when it needs to.
    const DiscToolRun run = Run({kXorriso, "-as", "cdrecord", Utf8(QStringLiteral("dev=") + target), "blank=as_needed",
                                 Utf8(image.absoluteFilePath())},
                                kBurnLimitMs);
    const bool ok = run.ended && run.exitCode == 0;
    if (!ok) {
        // The tool's own words say why; without any, at least how it ended.
        const QString text = ToolMessages(run.errors);
        if (!text.isEmpty())
            errors << text;
        else if (run.ended)
            errors << QStringLiteral("xorriso: exit code %1").arg(run.exitCode);
        else
            errors << QStringLiteral("xorriso: stopped or not started");
    }
    return ok;
}

// Same burn, with the reasons for failure discarded.
bool BurnIsoImage(const QString& imagePath, const QString& drive)
{
    QStringList errors;
    return BurnIsoImage(imagePath, drive, errors);
}

bool CreateTempIsoImage(const QStringList& files)
{
    if (files.isEmpty())
        return false;
    // The pattern is encoded for file names, because mkdtemp replaces the XXXXXX in place in that
    // buffer.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/NotaviKALX-burn-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return false;
    const QString folder = QFile::decodeName(pattern);
    const QString image =
        folder + QLatin1Char('/') + QString::number(QDateTime::currentSecsSinceEpoch()) + QStringLiteral("-temp-burn.iso");
    QStringList errors;
    // An empty title gives the image a volume name from the time of the build.
    if (CreateIsoImage(files, image, QString(), errors))
        return true;
    // On failure the whole new folder is removed, along with anything the build left in it.
    QDir(folder).removeRecursively();
    return false;
}

QStringList ParseCdromInfo(const QString& text)
{
    // A name is letters followed by optional digits; other names are skipped.
    static const QRegularExpression drivePattern(QStringLiteral("^([A-Za-z]+)(\\d*)$"));
    struct Drive {
        QString prefix;
        int number;
        QString name;
    };
    std::vector<Drive> drives;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("drive name:")))
            continue;
        // Only the first "drive name:" line is read (the loop breaks after it), and 11 is the
        // length of that label.
        const QStringList names = line.mid(11).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& name : names) {
            const QRegularExpressionMatch m = drivePattern.match(name);
            if (m.hasMatch())
                drives.push_back({m.captured(1), m.captured(2).isEmpty() ? -1 : m.captured(2).toInt(), name});
        }
        break;
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) {
        // Numbers are compared as integers, so "sr2" sorts before "sr10".
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.number < b.number;
    });
    QStringList out;
    for (const Drive& d : drives)
        out << QStringLiteral("/dev/") + d.name;
    return out;
}

QStringList GetOpticalDrives()
{
    std::ifstream info("/proc/sys/dev/cdrom/info");
    std::stringstream text;
    text << info.rdbuf();
    // Empty text gives no devices, leaving only the extra entries.
    QStringList drives = ParseCdromInfo(QString::fromStdString(text.str()));

    std::u16string extra;
    if (ReadRegistryString(u"Software\\Veltrona\\Notavi KALX", u"ExtraBurnDrives", extra)) {
        const QString list = QString::fromStdU16String(extra);
        for (const QString& entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString drive = entry.trimmed();
            // Only "stdio:" entries that have a target after the prefix are added, after the
            // devices and without duplicates, so ChooseBurnDrive accepts nothing else from the
            // setting.
            if (drive.startsWith(QStringLiteral("stdio:")) && drive.size() > 6 && !drives.contains(drive))
                drives << drive;
        }
    }
    return drives;
}

}  // namespace Veltrix
