/*
 * Builds and runs the current program. Initialize makes the chain contents, the chains and the
 * MIDI routes once from the program record, and ApplyConfig pushes the record's sections into them
 * again. Process clears the output and lets the chains fill it each block. The built flag is
 * stored with release after the containers exist and read with acquire by Process, so the
 * processing thread can walk them without a lock. Values that the chains and plug-ins took on the
 * processing thread are copied back into the records by SyncChainRecords, on a timer and before
 * any message, config read, open or save.
 */
#include "VTXProgram.h"

#include "MIDI/VTXMIDIRoutes.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <boost/make_shared.hpp>

#include "VTXChainCfg.h"
#include "VTXChainContent.h"
#include "VTXChains.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXMIDICfg.h"
#include "VTXPathHelpers.h"
#include "VTXProgramCfg.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

// Period of the timer that copies the chains' and plug-ins' values into the records; a change made
// on the processing thread reaches the record about this long later while an event loop runs.
constexpr int kRecordSyncMilliseconds = 50;
constexpr char kTranslationContext[] = "Veltrix::CVTXProgram";
constexpr char kCurrentProgramModule[] = "<dict><key>Current Program</key></dict>";
// Addresses given to the chains and the chain contents, as key paths into the configuration
// dictionary: both sit under the Program key.
constexpr char kChainConfigsModule[] = "<dict><key>Program</key><dict><key>Chain Configs</key></dict></dict>";
constexpr char kChainContentsModule[] = "<dict><key>Program</key><dict><key>Chain Contents</key></dict></dict>";

// Puts the path, read as UTF-8, in place of %1 in the translated message and returns the result as
// UTF-8; with no translation installed Qt returns the source text unchanged.
std::string FileErrorText(const char* sourceText, const std::string& path)
{
    return QCoreApplication::translate(kTranslationContext, sourceText)
        .arg(QString::fromUtf8(path.c_str()))
        .toUtf8()
        .toStdString();
}

}  // namespace

CVTXProgram::CVTXProgram(boost::shared_ptr<IVTXController> controller, const std::string& name,
                         const std::string& connectionName)
    : QObject(nullptr), CVTXModule(std::move(controller), name, connectionName),
      m_configThread(std::this_thread::get_id())
{
    AddEventType(EventType::ProgramEvent);
    // Without a QCoreApplication there is no event loop to drive the timer, so the records are
    // synced only when they are read through the program.
    if (QCoreApplication::instance()) {
        m_syncTimer = new QTimer(this);
        m_syncTimer->setInterval(kRecordSyncMilliseconds);
        QObject::connect(m_syncTimer, &QTimer::timeout, [this] { SyncChainRecords(); });
        m_syncTimer->start();
    }
}

CVTXProgram::~CVTXProgram()
{
    // The timer is stopped first so that no sync runs while the members below are released.
    if (m_syncTimer)
        m_syncTimer->stop();
    Shutdown();
    // The routes, chains and contents are released before the record they were built from.
    m_midiRoutes.reset();
    m_chains.reset();
    m_chainContents.reset();
    m_record.reset();
}

int CVTXProgram::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // A missing config or controller still lets the record be taken below, but the result is 1 and
    // nothing is built.
    int result = (!config || !GetController()) ? 1 : 0;
    m_record = boost::dynamic_pointer_cast<CVTXProgramCfg>(config);
    if (!m_record)
        result = 1;
    // Built once: Process may already walk the containers of the first call.
    if (result != 0 || m_built.load(std::memory_order_acquire))
        return result;

    m_chains = boost::make_shared<CVTXChains>(GetController(), kChainConfigsModule, kEngineConnection);
    m_chainContents = boost::make_shared<CVTXChainContents>(GetController(), kChainContentsModule, kEngineConnection);
    m_chainContents->Initialize(m_record->chainContents);
    m_chains->Initialize(m_record->chainConfigs);
    // CreateMIDIRoutes is virtual; a null result leaves the program without MIDI routes, which
    // every later use checks for.
    m_midiRoutes = CreateMIDIRoutes(kMIDIRoutesAddress);
    if (m_midiRoutes)
        m_midiRoutes->Initialize(m_record->midiRoutes);
    // Release store: a Process that reads true here also sees the chains, contents and routes made
    // above.
    m_built.store(true, std::memory_order_release);
    return result;
}

boost::shared_ptr<CVTXModule> CVTXProgram::CreateMIDIRoutes(const std::string& name)
{
    return boost::make_shared<CVTXMIDIRoutes>(GetController(), name, kEngineConnection);
}

// The argument is ignored: every part is reapplied from the record the program already holds, so a
// record whose dictionary was reloaded in place, as OnProgramOpen does, gets its new contents
// pushed down.
int CVTXProgram::ApplyConfig(CVTXSerializablePtr)
{
    if (!m_record)
        return 0;
    if (m_chainContents)
        m_chainContents->ApplyConfig(m_record->chainContents);
    if (m_chains)
        m_chains->ApplyConfig(m_record->chainConfigs);
    if (m_midiRoutes)
        m_midiRoutes->ApplyConfig(m_record->midiRoutes);
    return 0;
}

void CVTXProgram::Process(CVTXAudioBus<float>& input, CVTXAudioBus<float>& output)
{
    // The output is cleared before the built check, so a program that is not built yet yields
    // silence.
    output.Clear();
    if (m_built.load(std::memory_order_acquire))
        m_chains->Process(input, output);
}

boost::shared_ptr<CVTXChainContent> CVTXProgram::GetChainContent(VTXLong contentId)
{
    return m_chainContents ? m_chainContents->GetChainContent(contentId) : boost::shared_ptr<CVTXChainContent>();
}

void CVTXProgram::ListChainContents(std::vector<std::pair<VTXLong, boost::shared_ptr<CVTXChainContent>>>& out)
{
    out.clear();
    if (!m_record || !m_chainContents)
        return;
    // Ids come from the record's contents map and are walked in its order; an id whose content the
    // container does not return is skipped.
    auto contents = boost::dynamic_pointer_cast<CVTXChainContentsCfg>(m_record->chainContents);
    if (!contents)
        return;
    for (const auto& entry : contents->contents)
        if (auto content = m_chainContents->GetChainContent(entry.first))
            out.emplace_back(entry.first, content);
}

void CVTXProgram::SyncChainRecords()
{
    // The records belong to this thread; a reader elsewhere gets them as they are.
    if (std::this_thread::get_id() != m_configThread)
        return;
    if (m_chains)
        m_chains->SyncRecords();
    // The plug-ins' records as well: a saved program must hold the values
    // the plug-ins run with, also those that reached them on the audio thread.
    if (m_chainContents)
        for (const auto& entry : m_chainContents->GetChainContents())
            entry.second->SyncPlugInRecords();
}

void CVTXProgram::ProcessMessage(IVTXMessagePtr message)
{
    SyncChainRecords();
    CVTXModule::ProcessMessage(std::move(message));
}

CVTXSerializablePtr CVTXProgram::GetConfig()
{
    SyncChainRecords();
    return CVTXModule::GetConfig();
}

void CVTXProgram::OnProgramOpen(const std::string& path)
{
    if (path.empty() || !m_record)
        return;
    SyncChainRecords();
    // The file is loaded into the dictionary of the record the program already holds, so the
    // chains, contents and routes keep working on the same record object.
    if (m_record->getDictionary()->LoadFromFile(path) != 0) {
        SendApplicationEvent(FileErrorText("Can't open program: %1!", path), EventID::ErrorMEssage);
        return;
    }
    // Reapplies every part from the reloaded record, then sends the whole record under the
    // current-program address so the other side takes the new program too.
    ApplyConfig(CVTXModule::GetConfig());
    SendConfigMessage(kEngineConnection, GetModuleID(), kCurrentProgramModule, CmdSet, m_record);
}

void CVTXProgram::OnProgramSave(const std::string& path)
{
    if (path.empty() || !m_record)
        return;
    SyncChainRecords();
    // A path without a folder part skips the folder creation and goes straight to the save.
    const std::string folder = GetDirectoryPart(path);
    if (!folder.empty()) {
        try {
            EnsureDirectory(utf8util::Utf8ToWide(folder), true);
        } catch (const std::exception&) {
            // Not UTF-8: the save below fails and reports it.
        }
    }
    if (m_record->getDictionary()->SaveToFile(path) != 0)
        SendApplicationEvent(FileErrorText("Can't save program: %1!", path), EventID::ErrorMEssage);
}

}  // namespace Veltrix
