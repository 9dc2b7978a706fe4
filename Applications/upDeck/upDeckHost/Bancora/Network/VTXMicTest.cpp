/*
 * Turns the JSON microphone test result into a detail text and a translated verdict.
 * EvaluateMicTest sorts the top-level members into unit channels and, under the "BR" object,
 * backup channels, each passed through AddChannel into a map ordered by channel number. It then
 * counts and lists the active channels, builds the detail and picks the verdict. Failed unit names
 * may be excused by the no-error list, which LoadMicTestNoErrorNames reads from the folder
 * ProfileFolder returns, first copying the file beside the program there if the folder has none.
 * The verdict texts are marked under the kContext context and translated only once chosen.
 */
#include "VTXMicTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>

#include <map>

#include "Engine/VTXEngineSettings.h"
#include "VTXLauncher.h"

namespace Veltrix {

namespace {

const char kNoErrorFileName[] = "MicTestNoErr.txt";
// The verdicts belong to the unit link page's texts.
const char kContext[] = "CVTXHWNetworkPrefsDlg";

// One channel of either group; active and result are false when the member is missing or not a
// bool, so a channel without "active" is left out of every count and list.
struct SMicChannel {
    QString name;
    bool active = false;
    bool result = false;
    float peak = 0.0f;
};
using ChannelMap = std::map<int, SMicChannel>;

// Keys are visited in ascending text order; of two keys with the same
// number, the first stays. A key that is no number is channel 0.
void AddChannel(const QString& key, const QJsonValue& value, bool unit, ChannelMap& channels)
{
    if (!value.isObject())
        return;
    const QJsonObject channel = value.toObject();
    if (!channel.value(QStringLiteral("peak")).isDouble())
        return;
    // Unit channels must also carry a numeric threshold, though only its presence is checked;
    // backup channels under "BR" need none.
    if (unit && !channel.value(QStringLiteral("threshold")).isDouble())
        return;
    SMicChannel entry;
    entry.peak = float(channel.value(QStringLiteral("peak")).toDouble());
    entry.active = channel.value(QStringLiteral("active")).toBool(false);
    entry.result = channel.value(QStringLiteral("result")).toBool(false);
    entry.name = channel.value(QStringLiteral("name")).toString();
    channels.emplace(key.toInt(), entry);
}

QString Decibels(float peak)
{
    // One decimal place, e.g. a peak of -12.34 gives "-12.3 dB".
    return QString::number(double(peak), 'f', 1) + QStringLiteral(" dB");
}

// Translates at run time in the kContext context; the QT_TRANSLATE_NOOP marks below only let the
// texts be extracted under that same context name.
QString Translated(const char* text) { return QCoreApplication::translate(kContext, text); }

// Every failed name holds, lower-cased, one of the listed names. Blank lines name nothing.
bool AllExcused(const QStringList& failed, const QStringList& listed)
{
    const QLocale locale;
    QStringList names;
    for (const QString& line : listed) {
        // Trimmed and lowered with the default locale, so a line "  Lapel " excuses a failed
        // "LAPEL 2". An empty failed list counts as excused, while any failure meets no usable
        // line when the list is blank.
        const QString name = locale.toLower(line.trimmed());
        if (!name.isEmpty())
            names.append(name);
    }
    for (const QString& failedName : failed) {
        const QString lower = locale.toLower(failedName);
        bool excused = false;
        for (const QString& name : names)
            excused = excused || lower.contains(name);
        if (!excused)
            return false;
    }
    return true;
}

QString ProfileFolder()
{
    const std::string stored = ReadUserProfilesFolderSetting();
    if (stored.empty())
        return QString();
    return QString::fromStdString(ExpandUserProfilesFolder(stored));
}

}  // namespace

void LoadMicTestNoErrorNames(QStringList& names, const QString& folder)
{
    // Without a profile folder there is no list, rather than one at the root
    // of the file system or in a folder made up on the spot.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString path = QDir(folder).filePath(QLatin1String(kNoErrorFileName));
    // The result of the copy is not checked; if it fails, the open below fails too and names stays
    // as it was.
    if (!QFileInfo::exists(path))
        QFile::copy(ProgramBesideSelf(QLatin1String(kNoErrorFileName)), path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    // Cleared only once the file is open, so a read failure keeps the caller's list.
    names.clear();
    // readLine gives a null string only at the end of the stream; an empty line is non-null and is
    // kept.
    for (QString line = stream.readLine(); !line.isNull(); line = stream.readLine())
        names.append(line);
}

QString EvaluateMicTest(const QByteArray& payload, bool excuseListedNames, QString& verdict)
{
    ChannelMap unit;
    ChannelMap backup;
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    const QJsonObject top = document.object();
    for (auto it = top.begin(); it != top.end(); ++it) {
        // A "BR" member that is not an object falls to the else branch, where AddChannel drops it
        // because it is not an object.
        if (it.key() == QLatin1String("BR") && it.value().isObject()) {
            const QJsonObject channels = it.value().toObject();
            for (auto c = channels.begin(); c != channels.end(); ++c)
                AddChannel(c.key(), c.value(), false, backup);
        } else {
            AddChannel(it.key(), it.value(), true, unit);
        }
    }
    // A result that says nothing about any microphone is no pass.
    if (!document.isObject() || (unit.empty() && backup.empty())) {
        verdict = Translated(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Mikes test failed"));
        return QStringLiteral("Unreadable test result.");
    }

    int active = 0;
    int passed = 0;
    QStringList failures;
    QStringList failedNames;
    // The maps run in numeric key order, so channel "10" comes after "2" in the detail although
    // JSON iteration visits keys in text order.
    for (const auto& entry : unit) {
        const SMicChannel& c = entry.second;
        if (!c.active)
            continue;
        ++active;
        if (c.result) {
            ++passed;
        } else {
            failures.append(c.name + QStringLiteral(": ") + Decibels(c.peak));
            failedNames.append(c.name);
        }
    }
    QStringList backupTexts;
    bool backupFailed = false;
    for (const auto& entry : backup) {
        const SMicChannel& c = entry.second;
        if (!c.active)
            continue;
        const QString channel = QStringLiteral("Ch") + QString::number(entry.first + 1);
        if (c.result) {
            backupTexts.append(channel + QStringLiteral(" OK"));
        } else {
            backupTexts.append(channel + QStringLiteral(" FAIL, ") + Decibels(c.peak));
            backupFailed = true;
        }
    }

    QString detail;
    if (!unit.empty()) {
        // Example: three active unit channels, two passing and "Podium" failing at -40.2 dB, plus
        // backup key 0 passing, give "KALX: 2/3 OK. Podium: -40.2 dB; BR: Ch1 OK; ". Unit channels
        // with none active read 0/0.
        detail = QStringLiteral("KALX: %1/%2 OK. ").arg(passed).arg(active);
        for (const QString& f : failures)
            detail += f + QStringLiteral("; ");
    }
    if (!backupTexts.isEmpty()) {
        detail += QStringLiteral("BR: ");
        for (const QString& t : backupTexts)
            detail += t + QStringLiteral("; ");
    }

    // Read on every evaluation, so that the profile folder gets its copy of the list.
    QStringList listed;
    LoadMicTestNoErrorNames(listed, ProfileFolder());

    const char* chosen = QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Mikes test OK");
    // Precedence: a backup failure overrides everything; otherwise unit failures fail the test
    // unless excusing is on and every failed name is excused; no failure at all, even with no
    // active channel, is OK.
    if (!failedNames.isEmpty())
        chosen = excuseListedNames && AllExcused(failedNames, listed)
                     ? QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Test OK, mobile mic not connected")
                     : QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Mikes test failed");
    if (backupFailed)
        chosen = QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Mikes test failed BR");
    verdict = Translated(chosen);
    return detail;
}

}  // namespace Veltrix
