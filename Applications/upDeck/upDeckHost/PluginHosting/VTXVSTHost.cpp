/*
 * Plug-in host module: it keeps the host record with its search paths, drives the plug-in scanner,
 * holds the audio properties and creates the plug-ins that chain requests name. Initialize and
 * ApplyConfig bind the record, and a scan starts when the copied path list differs. CreatePlugIn
 * handles each request. It builds a cross point or calls LoadPlugIn, which waits for any scan and
 * finds a path from the effect record or the scanned list. It then hands the path by file type to
 * the loaders in order. Each plug-in is then initialized, opened, written back into its record,
 * given the audio properties and announced.
 */
#include "VTXConfigAddress.h"
#include "VTXVSTHost.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include <QCoreApplication>
#include <QString>

#include "VTXChainCfg.h"
#include "Engine/VTXDSPCrossPoint.h"
#include "VTXEventTypes.h"
#include "VTXPlugInProbe.h"
#include "VTXPlugInScanner.h"
#include "VTXRecordHelpers.h"
#include "VTXVST2PlugIn.h"

namespace Veltrix {

namespace fs = std::filesystem;

namespace {

const char kTranslationContext[] = "Veltrix::CVTXVSTHost";
const char kInvalidString[] = "_invalid_string";

// Text after the last dot: "a/Foo.vst3" gives "vst3", a name without any dot gives an empty
// string.
std::string Extension(const std::string& path)
{
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The canonical form of an existing path; empty when it cannot be resolved.
fs::path Canonical(const std::string& path)
{
    if (path.empty())
        return fs::path();
    std::error_code ec;
    // Resolves links and dot components, so two spellings of one file compare equal. The
    // error_code form turns a missing file into an empty path instead of an exception.
    fs::path p = fs::canonical(fs::u8path(path), ec);
    return ec ? fs::path() : p;
}

// True when every component of `folder` begins `path`.
bool IsInside(const fs::path& path, const fs::path& folder)
{
    // Compares whole components, so "/a/b/c.so" is inside "/a/b" but not inside "/a/bc".
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;  // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

// New objects filled by copyFrom, so the copy shares no entry with the record and later edits to
// the record show up in SamePaths. Entries of other types are skipped.
std::vector<boost::shared_ptr<CVTXVSTPathCfg>> CopyPaths(const VTXObjectList& list)
{
    std::vector<boost::shared_ptr<CVTXVSTPathCfg>> copy;
    for (const auto& entry : list) {
        auto path = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(entry);
        if (!path)
            continue;
        boost::shared_ptr<CVTXVSTPathCfg> c(new CVTXVSTPathCfg());
        c->copyFrom(path.get());
        copy.push_back(c);
    }
    return copy;
}

// Order matters: the same paths in another order count as a change and start a scan.
bool SamePaths(const std::vector<boost::shared_ptr<CVTXVSTPathCfg>>& a, const VTXObjectList& list)
{
    const auto b = CopyPaths(list);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->vstPath != b[i]->vstPath || !TriboolSame(a[i]->isDefaultPath, b[i]->isDefaultPath))
            return false;
    }
    return true;
}

// Shared by all hosts. The constructor reads it once, so a path set later affects only hosts made
// afterwards.
std::mutex g_probeProgramMutex;
std::string g_probeProgram;

}  // namespace

CVTXVSTHost::CVTXVSTHost(boost::shared_ptr<IVTXController> controller, const std::string& name,
                         const std::string& connectionName, boost::shared_ptr<IVTXPlugInProber> prober)
    : CVTXModule(std::move(controller), name, connectionName)
{
    AddEventType(EventType::PlugInHostEvent);
    AddEventType(EventType::AudioInterfaceEvent);
    // Defaults until a driver or ASIO update brings real properties.
    CVTXAudioPropertiesCfg defaults;
    defaults.setDefaults();
    SetAudioPropertiesFrom(defaults);
    if (!prober)
        prober = boost::make_shared<CVTXChildProcessProber>(ProbeProgramPath());
    // The scanner is given this host, which is why the destructor waits for its scan first.
    m_scanner.reset(new CVTXPlugInScanner(*this, prober));
    // Loaders are asked in the order they were added; SetPlugInLoader replaces this one too.
    AddPlugInLoader(std::make_shared<CVTXVST2PlugInLoader>());
}

CVTXVSTHost::~CVTXVSTHost()
{
    // The scan must end before the host it works on is shut down.
    JoinScan();
    Shutdown();
}

void CVTXVSTHost::SetProbeProgramPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_probeProgramMutex);
    g_probeProgram = path;
}

std::string CVTXVSTHost::ProbeProgramPath()
{
    {
        std::lock_guard<std::mutex> lock(g_probeProgramMutex);
        // An empty setting means none was given, so the prober's default program is used.
        if (!g_probeProgram.empty())
            return g_probeProgram;
    }
    return CVTXChildProcessProber::DefaultProgramPath();
}

void CVTXVSTHost::AddPlugInLoader(std::shared_ptr<IVTXPlugInLoader> loader)
{
    if (loader)
        m_loaders.push_back(std::move(loader));
}

void CVTXVSTHost::SetPlugInLoader(std::shared_ptr<IVTXPlugInLoader> loader)
{
    m_loaders.clear();
    AddPlugInLoader(std::move(loader));
}

std::vector<std::string>& CVTXVSTHost::NoticeList() { return m_scanner->NoticeList(); }

// ------------------------------------------------------------------ module side

int CVTXVSTHost::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // Result 1 without a config or controller, yet the record is still bound.
    const int result = config && GetController() ? 0 : 1;
    BindRecord(config);
    // A config that is not a host record leaves m_record null and nothing to scan.
    if (!m_record)
        return result;
    m_pathCopy = CopyPaths(m_record->vstPaths);
    // The initial list is scanned only when automatic scanning is enabled; later calls scan only
    // on path changes.
    if (m_record->autoVSTScanEnabled == true)
        StartScan();
    return result;
}

int CVTXVSTHost::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    BindRecord(config);
    if (!m_record)
        return 0;
    // Only the path text, the default flag or the order start a rescan; other record changes do
    // not.
    if (!SamePaths(m_pathCopy, m_record->vstPaths)) {
        m_pathCopy = CopyPaths(m_record->vstPaths);
        StartScan();
    }
    return 0;
}

void CVTXVSTHost::OnModuleUpdate(const std::string& address)
{
    // Only updates of the ASIO host carry audio properties for this module.
    if (address != kASIOHostAddress || !GetController())
        return;
    auto asio = boost::dynamic_pointer_cast<CVTXASIOCfg>(GetController()->GetConfig(address));
    if (asio && asio->properties())
        SetAudioPropertiesFrom(*asio->properties());
}

void CVTXVSTHost::OnDriverPropsChanged(CVTXSerializablePtr properties)
{
    auto props = boost::dynamic_pointer_cast<CVTXAudioPropertiesCfg>(properties);
    if (props)
        SetAudioPropertiesFrom(*props);
}

void CVTXVSTHost::OnPlugInScanStart() { StartScan(); }

void CVTXVSTHost::OnPlugInScanPathsStart(const std::string& paths)
{
    if (!m_record)
        return;
    // The scanner holds this record, so a running scan is awaited before its path list is
    // extended.
    JoinScan();
    std::istringstream lines(paths);
    std::string line;
    // One path per line, each marked as not a default. A blank line adds an empty path.
    while (std::getline(lines, line)) {
        boost::shared_ptr<CVTXVSTPathCfg> entry(new CVTXVSTPathCfg());
        entry->vstPath = line;
        entry->isDefaultPath = false;
        m_record->vstPaths.push_back(entry);
    }
    StartScan();
}

void CVTXVSTHost::OnPlugInScanCancel() { CancelScan(); }

void CVTXVSTHost::OnPlugInPathAdd(const std::string& path) { AddPlugInPath({path}); }

void CVTXVSTHost::BindRecord(CVTXSerializablePtr config)
{
    // The cast gives null for a record of another type, and the scanner gets that null too.
    m_record = boost::dynamic_pointer_cast<CVTXVSTHostCfg>(config);
    m_scanner->SetHostRecord(m_record);
}

void CVTXVSTHost::SetAudioPropertiesFrom(const CVTXAudioPropertiesCfg& properties)
{
    // The full record is kept under the mutex, with scalar copies in atomics for readers that take
    // no lock. Being relaxed, each copy is atomic alone, but a reader may see the four from
    // different updates.
    std::lock_guard<std::mutex> lock(m_propertiesMutex);
    m_audioProperties = properties;
    m_sampleRate.store(properties.sampleRate, std::memory_order_relaxed);
    m_blockSize.store(properties.bufferSize, std::memory_order_relaxed);
    m_inputLatency.store(properties.inputLatency, std::memory_order_relaxed);
    m_outputLatency.store(properties.outputLatency, std::memory_order_relaxed);
}

CVTXAudioPropertiesCfg CVTXVSTHost::GetAudioProperties() const
{
    std::lock_guard<std::mutex> lock(m_propertiesMutex);
    return CVTXAudioPropertiesCfg(m_audioProperties);
}

// ------------------------------------------------------------------------ scan

void CVTXVSTHost::JoinScan() { m_scanner->WaitForScan(); }

void CVTXVSTHost::StartScan() { m_scanner->StartScan(); }

void CVTXVSTHost::CancelScan() { m_scanner->CancelScan(); }

void CVTXVSTHost::AddPlugInPath(const std::vector<std::string>& files) { m_scanner->AddPlugInPath(files); }

// -------------------------------------------------------------------- creation

bool CVTXVSTHost::IsVST2File(const std::string& path)
{
    // A ".so" library counts as VST2 only when it does not sit in a VST3 bundle layout.
    return Extension(path) == "so" && !IsVST3File(path);
}

bool CVTXVSTHost::IsVST3File(const std::string& path)
{
    // The bundle folder itself, by its extension.
    if (Extension(path) == "vst3")
        return true;
    // "<Name>.vst3/Contents/<arch>-linux/<Name>.so"
    const fs::path p = fs::u8path(path);
    // Or the library inside a bundle. For "/p/Foo.vst3/Contents/x86_64-linux/Foo.so" the
    // architecture folder is "x86_64-linux", its parent "Contents", and that parent's parent
    // "Foo.vst3".
    if (p.extension() != ".so")
        return false;
    const fs::path arch = p.parent_path();
    const std::string archName = arch.filename().string();
    const std::string suffix = "-linux";
    // The folder name must be longer than the suffix, so a folder named just "-linux" is refused.
    if (archName.size() <= suffix.size() || archName.compare(archName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const fs::path contents = arch.parent_path();
    return contents.filename() == "Contents" && contents.parent_path().extension() == ".vst3";
}

bool CVTXVSTHost::IsAllowedLibrary(const std::string& path)
{
    // Canonical forms are compared, so a link cannot make a library look as if it were elsewhere.
    const fs::path library = Canonical(path);
    if (library.empty() || !m_record)
        return false;
    // Either exactly a module the scan listed.
    for (const auto& entry : m_record->vstListItems) {
        auto item = boost::dynamic_pointer_cast<CVTXVSTModuleListItemCfg>(entry);
        if (item && Canonical(item->modulePath) == library)
            return true;
    }
    // Or any file at any depth under a configured search folder.
    for (const auto& entry : m_record->vstPaths) {
        auto folder = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(entry);
        if (!folder)
            continue;
        const fs::path root = Canonical(folder->vstPath);
        if (!root.empty() && IsInside(library, root))
            return true;
    }
    return false;
}

VTXAudioPlugInPtr CVTXVSTHost::LoadVST2PlugIn(const std::string& path, const std::string& moduleName)
{
    // The first loader that returns a plug-in wins; empty results fall through to the next.
    for (const auto& loader : m_loaders) {
        if (VTXAudioPlugInPtr plugIn = loader->LoadVST2PlugIn(path, moduleName, GetController(), kEngineConnection))
            return plugIn;
    }
    return VTXAudioPlugInPtr();
}

VTXAudioPlugInPtr CVTXVSTHost::LoadVST3PlugIn(const std::string& path, const std::string& moduleName)
{
    for (const auto& loader : m_loaders) {
        if (VTXAudioPlugInPtr plugIn = loader->LoadVST3PlugIn(path, moduleName, GetController(), kEngineConnection))
            return plugIn;
    }
    return VTXAudioPlugInPtr();
}

VTXAudioPlugInPtr CVTXVSTHost::LoadPlugIn(const std::string& name, const std::string& address)
{
    // Waits for the scan so the module list is complete and not changing.
    JoinScan();
    std::string path;
    boost::shared_ptr<CVTXEffectModuleCfg> record;
    if (GetController())
        record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(GetController()->GetConfig(address));
    // A stored path is used only when the record is for the same effect name and is not the
    // invalid marker.
    if (record && !record->filePath.empty() && record->name == name && record->filePath != kInvalidString) {
        path = record->filePath;
        std::error_code ec;
        // A stored file that no longer exists falls back to lookup by name. An existing file
        // outside the allowed places is refused with no fallback.
        if (!fs::is_regular_file(fs::u8path(path), ec)) {
            path.clear();
        } else if (!IsAllowedLibrary(path)) {
            // A path from a program or session file is loaded only from where
            // the plug-ins were found.
            return VTXAudioPlugInPtr();
        }
    }
    if (path.empty() && m_record) {
        for (const auto& entry : m_record->vstListItems) {
            auto item = boost::dynamic_pointer_cast<CVTXVSTModuleListItemCfg>(entry);
            // The first listed module with that effect name is used, and its path is stored in the
            // record for the next load.
            if (item && item->effectName == name) {
                path = item->modulePath;
                if (record)
                    record->filePath = path;
                break;
            }
        }
    }
    if (path.empty())
        return VTXAudioPlugInPtr();
    // Files that are neither VST2 nor VST3 give an empty pointer below.
    if (IsVST2File(path))
        return LoadVST2PlugIn(path, address);
    if (IsVST3File(path))
        return LoadVST3PlugIn(path, address);
    return VTXAudioPlugInPtr();
}

void CVTXVSTHost::RefreshEffectRecord(const VTXAudioPlugInPtr& plugIn, CVTXEffectModuleCfg& record)
{
    // Only the flag changes on failure; the old parameter list stays.
    if (!plugIn) {
        record.loaded = false;
        return;
    }
    record.loaded = true;
    record.name = plugIn->GetName();
    VTXObjectList parameters;
    const int count = plugIn->GetParameterCount();
    for (int i = 0; i < count; ++i) {
        boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
        plugIn->GetParameterProperties(i, p);
        plugIn->GetParameter(i, &p->value);
        // Display settings carry over by position from the old entry at the same index, while
        // values and properties come from the plug-in.
        if (auto old = record.GetParameter(static_cast<size_t>(i))) {
            p->controlType = old->controlType;
            p->curve = old->curve;
            p->group = old->group;
        }
        parameters.push_back(p);
    }
    // The whole list is replaced, so old entries past the plug-in's count are dropped.
    record.parameters = parameters;
}

void CVTXVSTHost::CreatePlugIn(VTXPlugInRequestMap& requests)
{
    for (auto& request : requests) {
        const std::string& address = request.first;
        const boost::shared_ptr<CVTXEffectModuleCfg>& record = request.second.first;
        if (!record)
            continue;
        const std::string name = record->name;

        VTXAudioPlugInPtr plugIn;
        // Cross points are built in and are not loaded from a file.
        if (CVTXDSPCrossPoint::IsCrossPointName(name))
            plugIn.reset(new CVTXDSPCrossPoint(GetController(), address, kEngineConnection));
        else
            plugIn = LoadPlugIn(name, address);

        // Load failure: the user is told and the record is marked not loaded.
        if (!plugIn) {
            const QString text = QCoreApplication::translate(kTranslationContext, "Cannot load plug-in: %1!")
                                     .arg(QString::fromUtf8(name.c_str()));
            SendApplicationEvent(text.toUtf8().toStdString(), EventID::ErrorMEssage);
            RefreshEffectRecord(VTXAudioPlugInPtr(), *record);
            continue;
        }

        auto* module = dynamic_cast<IVTXModule*>(plugIn.get());
        // A failed Initialize skips the request silently, leaving its plug-in slot and record as
        // they were.
        if (!module || module->Initialize(record) != 0)
            continue;

        // A failed Open is reported only when the scanner has not already noted a problem with
        // this name.
        if (plugIn->Open(name) != 0) {
            bool noticed = false;
            for (const auto& notice : NoticeList())
                noticed = noticed || notice == name;
            if (!noticed) {
                const QString text = QCoreApplication::translate(kTranslationContext, "Can't initialize %1 %2!")
                                         .arg(QString::fromUtf8(plugIn->GetName().c_str()),
                                              QCoreApplication::translate(kTranslationContext, " plug-in"));
                SendApplicationEvent(text.toUtf8().toStdString(), EventID::ErrorMEssage);
            }
            continue;
        }

        // The record is refreshed after Open so the parameter list comes from the opened plug-in.
        RefreshEffectRecord(plugIn, *record);
        // The request receives a plug-in only on full success.
        request.second.second = plugIn;
        plugIn->SetAudioProperties(GetAudioProperties());
        if (GetController()) {
            // Other modules learn of each load through this event, which carries the effect's
            // address.
            auto loaded = boost::make_shared<CVTXDataEvent<std::string>>(kEngineConnection, GetModuleID(),
                                                                          kCurrentProgramAddress,
                                                                          EventType::PlugInHostEvent,
                                                                          EventID::PlugInLoaded);
            loaded->SetData(address);
            GetController()->SendMessage(loaded);
        }
    }
}

}  // namespace Veltrix
