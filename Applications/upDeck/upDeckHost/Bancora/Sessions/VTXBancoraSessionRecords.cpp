// What a session leaves beside its recording (the report, the hash records),
// the history of played files and the master state of a first start.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtConcurrent>

#include <ctime>

#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXAudioHashing.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraSessionText.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXLauncher.h"
#include "VTXPathHelpers.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"
#include "VTXTimeText.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

using sessiontext::FromStd;
using sessiontext::ToStd;
using sessiontext::Tr;

// Both SessionInfoHtml and MarkersHtml open their tables with this tag, and each caller closes the
// table itself with "</table></p><br>".
const char kTableStart[] = "<table border=\"1\" cellpadding=\"2\" cellspacing=\"2\" width=\"25%\">";
const char kHeadCell[] = "<td bgcolor=\"#cccccc\">";

// The markers the track player of the current program holds; null without them.
boost::shared_ptr<CVTXAudioMarkersCfg> CurrentMarkers(const CVTXHostControllerPtr& host)
{
    // Takes the chain content at index 1 and its first effect, and returns null as soon as any of
    // these is missing or the effect has no saved state bytes.
    const auto program = GetCurrentProgramCfg(host);
    const auto content = program ? program->ChainContents().GetContent(1) : boost::shared_ptr<CVTXChainContentCfg>();
    const auto effect = content ? content->GetEffect(0) : boost::shared_ptr<CVTXEffectModuleCfg>();
    if (!effect || effect->state.empty())
        return boost::shared_ptr<CVTXAudioMarkersCfg>();
    // setDefaults runs before loading, so any field that is absent from the saved text keeps its
    // default value.
    CVTXAudioPlayerLiteCfg player;
    player.setDefaults();
    // A nonzero result from LoadFromString counts as failure and gives null; the dynamic cast
    // below also gives null when the track's markers are of another type.
    if (player.getDictionary()->LoadFromString(std::string(effect->state.begin(), effect->state.end())) != 0)
        return boost::shared_ptr<CVTXAudioMarkersCfg>();
    return boost::dynamic_pointer_cast<CVTXAudioMarkersCfg>(player.AudioTrack().markers);
}

// Truncates any earlier file and reports success only when every UTF-8 byte was written.
bool WriteHtml(const QString& path, const QString& html)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = html.toUtf8();
    return file.write(bytes) == bytes.size();
}

// Serializes the whole document with a UTF-8 charset declaration, then writes it through the
// string overload.
bool WriteHtml(const QString& path, QTextDocument& document) { return WriteHtml(path, document.toHtml("UTF-8")); }

// What lies between <body ...> and </body>; the whole text without them.
QString BodyOf(const QString& html)
{
    // Finds the '>' that closes the opening body tag. For "<body class=x>abc</body>", begin is
    // that '>' and end is the index of "</body>", so mid returns "abc".
    int begin = html.indexOf(QLatin1String("<body"));
    begin = begin < 0 ? -1 : html.indexOf(QLatin1Char('>'), begin);
    const int end = html.lastIndexOf(QLatin1String("</body>"));
    if (begin < 0 || end <= begin)
        return html;
    return html.mid(begin + 1, end - begin - 1);
}

// An empty path means there is no user data folder; LoadSessionHistory and SaveSessionHistory then
// do nothing.
std::string HistoryFilePath()
{
    const std::string folder = GetUserDataFolder(true);
    return folder.empty() ? std::string() : folder + "/" + kSessionHistoryFileName;
}

// False when either is false, true when both are, indeterminate otherwise.
boost::logic::tribool And3(boost::logic::tribool a, boost::logic::tribool b)
{
    // When a is indeterminate and b is false, !b is true, so the result is false. When a is true
    // and b is indeterminate, neither test passes and the result is indeterminate.
    if (!a || !b)
        return false;
    if (a && b)
        return true;
    return boost::logic::indeterminate;
}

// Only a definite true counts; indeterminate reads as off.
bool IsOn(boost::logic::tribool value) { return bool(value == true); }

QString UserFolder()
{
    // An empty documents path gives an empty folder. Callers then skip the Imports, Logs and
    // Exports folders built under it.
    const QString documents = QString::fromStdU16String(GetDocumentsPath());
    return documents.isEmpty() ? QString() : documents + "/Veltrona/Notavi KALX";
}

void SetColor(const CVTXSerializablePtr& entry, double hue, double saturation, double brightness)
{
    // An entry that is not a CVTXColorCfg is left unchanged.
    if (auto color = boost::dynamic_pointer_cast<CVTXColorCfg>(entry)) {
        color->hue = hue;
        color->saturation = saturation;
        color->brightness = brightness;
    }
}

// The first browser of the list on PATH, as an absolute path; empty when none.
QString FindBrowser()
{
    // The order of the names sets the preference; the first one found wins.
    for (const char* name : {"google-chrome", "chromium", "microsoft-edge"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return QFileInfo(found).absoluteFilePath();
    }
    return QString();
}

}  // namespace

// ------------------------------------------------------------------ report

void AppendMarkerRowsHtml(const CVTXAudioMarkersCfg& markers, QString& html)
{
    // Entries that do not cast to CVTXAudioMarkerCfg are skipped. Rows follow the container's
    // order, with its key as the "#" column.
    for (const auto& m : markers.markers) {
        const auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(m.second);
        if (!marker)
            continue;
        // The stored time is divided by 1000 before formatting, so a stored 90500 is passed as
        // 90.5.
        html += "<tr><td>" + QString::number(m.first) + "</td><td>" + FromStd(marker->name).toHtmlEscaped() +
                "</td><td>" + FromStd(FormatDurationHMS(marker->time / 1000.0)) + "</td></tr>";
    }
}

QString CVTXBancoraSessionManager::SessionInfoHtml() const
{
    // The title and the session name are escaped, so a name such as "A&B" shows literally instead
    // of being read as markup.
    return "<h3>" + m_sessionInfoTitle.toHtmlEscaped() + "</h3><p>" + kTableStart + "<tr>" + kHeadCell +
           Tr("Name").toHtmlEscaped() + "</td><td>" + m_sessionName.toHtmlEscaped() + "</td></tr></table></p><br>";
}

// A null argument means the markers of the current program are used. The local shared pointer
// keeps them alive while the rows are appended; with none found, only the header row is written.
QString CVTXBancoraSessionManager::MarkersHtml(const CVTXAudioMarkersCfg* markers) const
{
    QString html = "<h3>" + m_markersTitle.toHtmlEscaped() + "</h3><p>" + kTableStart + "<tr>" + kHeadCell +
                   Tr("#").toHtmlEscaped() + "</td>" + kHeadCell + Tr("Marker Name").toHtmlEscaped() + "</td>" +
                   kHeadCell + Tr("Marker Time").toHtmlEscaped() + "</td></tr>";
    boost::shared_ptr<CVTXAudioMarkersCfg> current;
    if (!markers) {
        current = CurrentMarkers(m_host);
        markers = current.get();
    }
    if (markers)
        AppendMarkerRowsHtml(*markers, html);
    return html + "</table></p><br>";
}

// The report sits inside the session folder and is named after it: a folder ".../S1" gives
// ".../S1/S1.html".
QString CVTXBancoraSessionManager::GetSessionReportPath() const
{
    if (!m_sessionDir)
        return QString();
    return m_sessionDir->absolutePath() + "/" + m_sessionDir->dirName() + ".html";
}

// Returns 0 on success. It returns 1 when there is no session folder or name, or when the write
// fails; path is filled only once the report is about to be written.
int CVTXBancoraSessionManager::WriteSessionReport(QString& path)
{
    if (!m_sessionDir || m_sessionName.isEmpty())
        return 1;
    // The document gathers the inserted fragments so that toHtml yields one complete HTML file.
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertHtml(SessionInfoHtml());
    cursor.insertHtml(MarkersHtml(nullptr));
    // Notes last, under their heading for the reader and between our own
    // comments for opening, which reads back exactly what was written here.
    const bool notes = m_notes && !m_notes->isEmpty();
    if (notes)
        cursor.insertHtml("<h3>" + m_sessionNotesTitle.toHtmlEscaped() + "</h3>");
    QString html = document.toHtml("UTF-8");
    // The notes are spliced into the text rather than inserted through the cursor, so their own
    // markup passes through unchanged. They go before the last "</body>", or at the end when there
    // is none.
    if (notes) {
        const int end = html.lastIndexOf(QLatin1String("</body>"));
        html.insert(end < 0 ? html.size() : end, QLatin1String(kSessionNotesBegin) +
                                                     BodyOf(m_notes->toHtml("UTF-8")) +
                                                     QLatin1String(kSessionNotesEnd));
    }
    path = GetSessionReportPath();
    return WriteHtml(path, html) ? 0 : 1;
}

QString ReadSessionNotesHtml(const QByteArray& report)
{
    const QString text = QString::fromUtf8(report);
    // With both markers present, exactly the text between them is returned; with only the opening
    // one, everything after it is returned.
    const int begin = text.indexOf(QLatin1String(kSessionNotesBegin));
    if (begin >= 0) {
        const int from = begin + int(qstrlen(kSessionNotesBegin));
        const int end = text.indexOf(QLatin1String(kSessionNotesEnd), from);
        return text.mid(from, end < 0 ? -1 : end - from);
    }
    // Older reports: the notes follow their heading, in any of the program's
    // languages, as a heading element; a marker's name sits in a table cell
    // and never matches. Old Czech reports were written in Windows-1250.
    QStringList texts{text};
    // codecForName returns null when the codec is not available; only the UTF-8 reading is tried
    // then. The UTF-8 reading always comes first in the list.
    if (QTextCodec* codec = QTextCodec::codecForName("Windows-1250"))
        texts << codec->toUnicode(report);
    for (const QString& candidate : texts) {
        for (const QString& heading : {QStringLiteral("Session Notes"), QStringLiteral(u"Pozn\u00e1mky k jedn\u00e1n\u00ed"),
                                       QStringLiteral("Notatki z rozprawy")}) {
            // Matches an h1 to h6 element whose content is only the heading, optionally wrapped in
            // whitespace or tags, such as "<h3><span>Session Notes</span></h3>". Everything after
            // the closing tag is returned, up to the end of the file.
            const QRegularExpression element(QStringLiteral("<h[1-6][^>]*>(?:\\s|<[^>]*>)*") +
                                             QRegularExpression::escape(heading) +
                                             QStringLiteral("(?:\\s|<[^>]*>)*</h[1-6]>"));
            const QRegularExpressionMatch match = element.match(candidate);
            if (match.hasMatch())
                return candidate.mid(match.capturedEnd());
        }
    }
    return QString();
}

// Only an existing, writable, non-folder path is overwritten; no file is ever created here. The
// result of the write is not returned.
void CVTXBancoraSessionManager::WriteMarkersHtml(const QString& path, const CVTXAudioMarkersCfg& markers)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir() || !info.isWritable())
        return;
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertHtml(SessionInfoHtml());
    cursor.insertHtml(MarkersHtml(&markers));
    WriteHtml(path, document);
}

// ----------------------------------------------------------------- history

void CVTXBancoraSessionManager::LoadSessionHistory()
{
    const std::string path = HistoryFilePath();
    if (path.empty())
        return;
    CVTXBancoraHistoryFileCfg loaded;
    // On a failed load, m_history keeps its earlier content; on success its content is replaced.
    if (LoadPrivateRecordFile(loaded, path) == 0)
        m_history->copyFrom(&loaded);
}

void CVTXBancoraSessionManager::SaveSessionHistory()
{
    const std::string path = HistoryFilePath();
    if (!path.empty())
        SavePrivateRecordFile(*m_history, path);
}

std::map<std::string, boost::shared_ptr<CVTXSessionHistoryCfg>> CVTXBancoraSessionManager::GetSessionHistory()
{
    // Reloads from disk first, so the map reflects the saved file and not only this object's
    // changes.
    LoadSessionHistory();
    std::map<std::string, boost::shared_ptr<CVTXSessionHistoryCfg>> byTime;
    for (const auto& e : m_history->sessions) {
        const auto entry = boost::dynamic_pointer_cast<CVTXSessionHistoryCfg>(e.second);
        if (!entry)
            continue;
        // Copies let callers change the entries without touching m_history.
        boost::shared_ptr<CVTXSessionHistoryCfg> copy(new CVTXSessionHistoryCfg());
        copy->copyFrom(entry.get());
        // The map is keyed on the lastClosedDatetime text. For entries with equal text, emplace
        // keeps the first and drops the rest.
        byTime.emplace(copy->lastClosedDatetime, copy);
    }
    return byTime;
}

void CVTXBancoraSessionManager::AddToSessionHistory(const CVTXSessionHistoryCfg& entry)
{
    // The current local time, in ISO form, goes with the entry. This method and the two below save
    // right after each change.
    AddSessionHistoryEntry(*m_history, entry, FormatIsoLocalDateTime(std::time(nullptr)));
    SaveSessionHistory();
}

void CVTXBancoraSessionManager::RemoveFromSessionHistory(const std::string& filePath)
{
    // Erasing a path that is not in the history changes nothing, but the file is still saved.
    m_history->sessions.erase(filePath);
    SaveSessionHistory();
}

void CVTXBancoraSessionManager::ClearSessionHistory()
{
    m_history->sessions.clear();
    SaveSessionHistory();
}

// ----------------------------------------------------------------- hashing

boost::shared_ptr<CVTXAudioHashedFileProgramInfo> CVTXBancoraSessionManager::BuildHashProgramInfo() const
{
    const auto program = GetCurrentProgramCfg(m_host);
    // Without a program or its properties, the info holds only defaults and the user domain.
    return HashProgramInfoOf(program && program->properties ? &program->Properties() : nullptr);
}

boost::shared_ptr<CVTXAudioHashedFileProgramInfo> CVTXBancoraSessionManager::HashProgramInfoOf(
    const CVTXSessionPropertiesCfg* properties)
{
    boost::shared_ptr<CVTXAudioHashedFileProgramInfo> info(new CVTXAudioHashedFileProgramInfo());
    info->setDefaults();
    // USERDNSDOMAIN is preferred and USERDOMAIN is the fallback; with neither set, the domain is
    // empty.
    QByteArray domain = qgetenv("USERDNSDOMAIN");
    if (domain.isEmpty())
        domain = qgetenv("USERDOMAIN");
    info->userDomain = domain.toStdString();
    if (properties) {
        const CVTXSessionPropertiesCfg& p = *properties;
        info->courtId = p.idSoudu;
        info->senateNumber = p.cisloSenatu;
        info->caseRegister = p.rejstrik;
        info->caseNumber = p.bezneCisVeci;
        info->caseYear = p.rok;
        info->courtRoom = p.jednaciSin;
        const CVTXSessionMacrosSetupCfg& macros = p.MacrosSetup();
        // Each flag is true only when both its enabled and value settings are true, and false as
        // soon as either is false.
        info->multiTrackRecording = And3(macros.etrEnabled, macros.etrValue);
        info->smallHearing = And3(macros.dumEnabled, macros.dumValue);
    }
    return info;
}

namespace {
std::string ProgramInfoText(const CVTXAudioHashedFileProgramInfo& info)
{
    std::string text;
    // The info travels as its dictionary text, both to the in-process hasher and as an argument to
    // the external program.
    const_cast<CVTXAudioHashedFileProgramInfo&>(info).getDictionary()->SaveToString(text);
    return text;
}
}  // namespace

bool CVTXBancoraSessionManager::HashMainRecording(int mode)
{
    const auto state = GetBancoraStateCfg(m_host);
    // Hashing the main file requires the state, an existing audio folder and keepHashForMainFile
    // being definitely true.
    if (!state || !m_audioDir || !m_audioDir->exists() || !IsOn(state->keepHashForMainFile))
        return false;
    const QString base = QDir::toNativeSeparators(m_audioDir->absolutePath()) + "/" + m_sessionName;
    const QString audio = base + ".w64";
    const QString record = base + ".xml";
    const std::string info = ProgramInfoText(*BuildHashProgramInfo());
    // Mode 1 hashes on a pool thread but blocks until the result arrives, and returns
    // HashAudioFile's result. Any other mode starts the separate "Hasher" program with the audio
    // path, record path and info, and returns true without waiting.
    if (mode == 1)
        return QtConcurrent::run([audio, info] { return HashAudioFile(audio, QString(), info); }).result();
    StartProgram(ProgramBesideSelf("Hasher"), {audio, record, FromStd(info)});
    return true;
}

bool CVTXBancoraSessionManager::HashExportFiles(int mode)
{
    const auto state = GetBancoraStateCfg(m_host);
    // Returns true once the state and the audio folder exist, whatever the hashing results turn
    // out to be.
    if (!state || !m_audioDir || !m_audioDir->exists())
        return false;
    const std::string info = ProgramInfoText(*BuildHashProgramInfo());
    if (IsOn(state->stereoSubmixMakeHash))
        HashStereoExport(mode, info);
    // The multi-mono files are hashed only when both the 4-track export and its hash option are
    // on.
    if (IsOn(state->export4TSubmix) && IsOn(state->submix4TMakeHash))
        HashMultiMonoExport(mode, info);
    return true;
}

bool CVTXBancoraSessionManager::HashFiles(const std::vector<std::string>& files, int mode,
                                          const std::string& programInfo)
{
    std::vector<QFuture<bool>> tasks;
    for (const auto& path : files) {
        const QString file = FromStd(path);
        // Every file starts hashing at once on the global thread pool.
        tasks.push_back(QtConcurrent::run([file, programInfo] { return HashAudioFile(file, QString(), programInfo); }));
    }
    // In any mode but 1 the tasks keep running unobserved and true is returned at once.
    if (mode != 1)
        return true;
    bool all = true;
    for (auto& task : tasks)
        all = task.result() && all;
    return all;
}

bool CVTXBancoraSessionManager::HashStereoExport(int mode, const std::string& programInfo)
{
    return HashFiles({m_stereoExportFile}, mode, programInfo);
}

bool CVTXBancoraSessionManager::HashMultiMonoExport(int mode, const std::string& programInfo)
{
    return HashFiles(m_multiMonoExportFiles, mode, programInfo);
}

// ------------------------------------------------------------- first start

std::string GetDefaultImportFolder(bool create)
{
    // Gives "<user folder>/Imports", creating it only when asked. The result is empty when there
    // is no user folder.
    const QString user = UserFolder();
    if (user.isEmpty())
        return std::string();
    const std::string folder = ToStd(user + "/Imports");
    if (create)
        MakeFolderPath(folder);
    return folder;
}

// True for folders as well as files.
bool PathExists(const std::string& path) { return QFileInfo::exists(FromStd(path)); }

boost::shared_ptr<CVTXBancoraStateCfg> CVTXBancoraSessionManager::InitDefaultStateCfg(std::string& text)
{
    // Builds the first-start state and also creates the Imports, Logs and Exports folders when a
    // user folder exists. text receives the serialized state.
    boost::shared_ptr<CVTXBancoraStateCfg> state(new CVTXBancoraStateCfg());
    CVTXBancoraStateCfg& s = *state;
    s.setDefaults();
    s.exportSampleRate = 1;
    s.exportBitRate = 0;
    s.exportStereoSubmix = true;
    s.stereoSubmixCreateISO = true;
    s.stereoSubmixBurnIt = true;
    s.stereoSubmixMakeHash = true;
    s.stereoSubmixCopyMarkers = true;
    s.stereoSubmixInsertID3tags = false;
    s.export4TSubmix = true;
    s.submix4TToLocal = false;
    s.submix4TToRemote = true;
    s.submix4TMakeHash = true;
    s.submix4TCopyMarkers = true;
    s.logLevel = 2;

    const QString user = UserFolder();
    if (!user.isEmpty()) {
        s.logsFolderPath = ToStd(user + "/Logs");
        s.localFolderPath = ToStd(user + "/Exports");
        s.importFolder = GetDefaultImportFolder(true);
        MakeFolderPath(s.logsFolderPath);
        MakeFolderPath(s.localFolderPath);
    }
    s.logAutoDeleteMonths = 6;

    // 86400 seconds is 24 hours, and the target of 172800 seconds is 48 hours.
    s.diskSpaceWarningThresholdSecs = 86400;
    s.diskSpaceTargetSpaceSecs = 172800;
    s.noSignalWarningEnable = true;
    s.noSignalWarningThresholdLevel = -35.0;
    s.noSignalWarningThresholdSecs = 60;
    s.autoInsertMarks = true;

    struct Hsb { double h, s, b; };
    // Channels 0 to 5 take these colours and any later channel takes the fallback; group colours
    // follow the same index wherever it exists. With 8 channels, channel 6 gets the fallback and
    // channel 7 is then overwritten below.
    static const Hsb kColors[] = {{0.651, 0.693, 0.8}, {0.158, 1.0, 1.0}, {0.0181, 0.993, 0.92},
                                  {0.3, 0.97, 0.69},   {0.3, 0.97, 0.69}, {0.3, 0.97, 0.69}};
    for (std::size_t i = 0; i < s.defaultChannelColors.size(); ++i) {
        const Hsb c = i < 6 ? kColors[i] : Hsb{0.014, 0.993, 0.92};
        SetColor(s.defaultChannelColors[i], c.h, c.s, c.b);
        if (i < s.defaultGroupChannelColors.size())
            SetColor(s.defaultGroupChannelColors[i], c.h, c.s, c.b);
    }
    // The pans are replaced only when there are exactly four of them; any other count keeps the
    // defaults.
    if (s.downmixPans.size() == 4)
        s.downmixPans = {0.3f, 0.7f, 0.0f, 1.0f};
    if (!s.defaultChannelColors.empty())
        SetColor(s.defaultChannelColors.back(), 0.5, 1.0, 1.0);

    const QString browser = FindBrowser();
    // With no browser found, the default path from setDefaults stays.
    if (!browser.isEmpty())
        s.chromeBrowserPath = ToStd(browser);

    // A missing macros object is created. One of another type fails the cast and is left
    // untouched.
    if (!s.courtsDescriptions)
        s.courtsDescriptions.reset(new CVTXSessionMacrosSetupCfg());
    if (auto macros = boost::dynamic_pointer_cast<CVTXSessionMacrosSetupCfg>(s.courtsDescriptions)) {
        macros->setDefaults();
        macros->etrEnabled = false;
        macros->etrValue = false;
        macros->dumEnabled = false;
        macros->dumValue = false;
        macros->swtnEnabled = false;
        macros->swtnValue = false;
        macros->swtnModulation = false;
        macros->swtnRate = 0.5;
    }
    // Cleared first, so that text holds only this state's serialization.
    text.clear();
    s.getDictionary()->SaveToString(text);
    return state;
}

}  // namespace Veltrix
