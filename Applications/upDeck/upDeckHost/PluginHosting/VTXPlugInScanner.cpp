/*
 * Rebuilds the host record's plug-in list by scanning the configured folders on a worker thread.
 * StartScan prunes nested and duplicate folders. The thread then walks each folder tree, probes
 * every ".so" and ".vst3" file through the prober, and sends the whole record to the engine as a
 * config message, between start and finish host events. m_cancel is shared with the thread and
 * polled between files. WaitForScan joins the thread, and it runs before the record is read or the
 * thread object is replaced. AddPlugInPath probes files the user names, on the calling thread, and
 * reports the ones it cannot find.
 */
#include "VTXPlugInScanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QString>

#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXUtf8.h"
#include "Vst3Module.h"

namespace Veltrix {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTranslationContext = "Veltrix::CVTXVSTHost";
// Searched in this order in every folder of the walk.
constexpr const char* kPlugInExtensions[] = {".so", ".vst3"};

// The names in a folder, sorted so that a scan lists the same folder the same
// way every time. Reading stops at the first error. Names that are not UTF-8
// cannot be stored in the list and are left out.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    const fs::directory_iterator end;
    while (!ec && it != end) {
        std::string name = it->path().filename().string();
        if (utf8util::IsValidUtf8(name))
            names.push_back(std::move(name));
        it.increment(ec);
    }
    // Sorting is by bytes, so "B.so" comes before "a.so".
    std::sort(names.begin(), names.end());
    return names;
}

bool HasSuffix(const std::string& name, const std::string& suffix)
{
    // Unlike EndsWith, the name must be longer than the suffix, so an entry named just ".so" is
    // not taken.
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string WithSeparator(std::string folder)
{
    // Callers join folder and name by plain concatenation, so the folder must end in '/'. An empty
    // text stays empty.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The absolute form of a path, cleaned of "." and ".." but with links kept.
std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    // For example, "/opt/vst/./a/../b.so" becomes "/opt/vst/b.so". On failure the path comes back
    // unchanged.
    return ec ? path : p.lexically_normal().string();
}

std::vector<std::string> CanonicalFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string> roots;
    for (const std::string& f : folders) {
        // Folders that cannot be resolved are dropped, so nothing under them passes the
        // containment test.
        std::string c = CanonicalPath(f);
        if (!c.empty())
            roots.push_back(std::move(c));
    }
    return roots;
}

std::vector<std::string> ConfiguredFolders(const CVTXVSTHostCfg& record)
{
    std::vector<std::string> folders;
    for (const CVTXSerializablePtr& entry : record.vstPaths) {
        // Entries of any other type are skipped.
        if (auto path = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(entry))
            folders.push_back(path->vstPath);
    }
    return folders;
}

QString Translated(const char* text)
{
    return QCoreApplication::translate(kTranslationContext, text);
}

}  // namespace

CVTXPlugInScanner::CVTXPlugInScanner(IVTXModule& owner, boost::shared_ptr<IVTXPlugInProber> prober)
    : m_owner(owner), m_prober(std::move(prober))
{
}

CVTXPlugInScanner::~CVTXPlugInScanner()
{
    // Joins because destroying a joinable std::thread calls std::terminate, and the thread still
    // uses this object.
    WaitForScan();
}

void CVTXPlugInScanner::WaitForScan()
{
    if (m_thread.joinable())
        m_thread.join();
}

// ------------------------------------------------------------------- scan

void CVTXPlugInScanner::StartScan()
{
    // A running scan is waited for, not cancelled, before the thread object is assigned again.
    // Assigning to a joinable std::thread would terminate the program.
    WaitForScan();
    if (!m_record)
        return;

    struct Folder {
        std::string path;
        bool isDefault;
        std::string canonical;
    };
    std::vector<Folder> remembered;
    for (const CVTXSerializablePtr& entry : m_record->vstPaths) {
        auto path = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(entry);
        // An empty text names no folder (it would be the current folder).
        if (!path || path->vstPath.empty())
            continue;
        // `canonical` is empty for a folder that cannot be resolved. IsPathInsideFolder is false
        // for an empty text, so such a folder is always kept.
        remembered.push_back({path->vstPath, static_cast<bool>(path->isDefaultPath), CanonicalPath(path->vstPath)});
    }

    // A folder inside another one is scanned as part of it; of folders that
    // are the same place, the first stays. Compared by whole components of
    // the real paths, so "/opt/vst2" is not inside "/opt/vst".
    VTXObjectList kept;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < remembered.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < remembered.size() && !inside; ++j) {
            if (i == j || !IsPathInsideFolder(remembered[i].canonical, remembered[j].canonical))
                continue;
            // With "/opt/vst", "/opt/vst/fx" and "/opt/vst/" (canonically "/opt/vst"), index 1 is
            // dropped as nested, index 2 is dropped as the same place seen later, and index 0
            // stays.
            inside = remembered[i].canonical != remembered[j].canonical || j < i;
        }
        if (inside)
            continue;
        boost::shared_ptr<CVTXVSTPathCfg> entry(new CVTXVSTPathCfg());
        entry->vstPath = remembered[i].path;
        entry->isDefaultPath = remembered[i].isDefault;
        kept.push_back(entry);
        folders.push_back(remembered[i].path);
    }
    // The record's folder list is replaced by fresh entries for the kept folders only.
    m_record->vstPaths = kept;

    std::vector<std::string> roots = CanonicalFolders(folders);
    // The thread holds its own reference to the record and owns the folder lists moved into it.
    m_thread = std::thread(&CVTXPlugInScanner::ScanThread, this, m_record, std::move(folders), std::move(roots));
}

void CVTXPlugInScanner::ScanThread(boost::shared_ptr<CVTXVSTHostCfg> record, std::vector<std::string> folders,
                                   std::vector<std::string> roots)
{
    SendHostEvent(EventID::PlugInScanStarted);
    VTXObjectList items = ScanPaths(*record, folders, roots);
    // After a cancel, ScanPaths returns the record's old list, so the previous items are sent back
    // unchanged.
    record->vstListItems = std::move(items);
    m_owner.SendConfigMessage(kEngineConnection, m_owner.GetModuleID(), m_owner.GetName(), CmdSet, record);
    SendHostEvent(EventID::PlugInScanFinished);
}

VTXObjectList CVTXPlugInScanner::ScanPaths(const CVTXVSTHostCfg& record, const std::vector<std::string>& folders,
                                           const std::vector<std::string>& roots)
{
    VTXObjectList result;
    for (const std::string& configured : folders) {
        std::vector<std::string> walked;
        FindFilesRecursive(WithSeparator(configured), walked, m_cancel);
        // Extensions form the outer loop, so for one configured folder every ".so" in its whole
        // tree is probed before any ".vst3".
        for (const char* extension : kPlugInExtensions) {
            for (const std::string& folder : walked) {
                for (const std::string& name : FolderEntries(folder)) {
                    if (!HasSuffix(name, extension))
                        continue;
                    // Cancellation is checked once per matching name. The old list is returned
                    // rather than a partial one.
                    if (m_cancel)
                        return record.vstListItems;
                    std::error_code ec;
                    // Bundle folders are entered by the walk instead.
                    if (fs::is_directory(folder + name, ec))
                        continue;
                    // AbsolutePath keeps links, so the item records the path as it was found.
                    // ProbePlugIn resolves links separately for its folder test.
                    if (CVTXVSTModuleListItemPtr item = ProbeFile(AbsolutePath(folder + name), roots))
                        result.push_back(item);
                }
            }
        }
    }
    return result;
}

void CVTXPlugInScanner::FindFilesRecursive(const std::string& folder, std::vector<std::string>& folders,
                                           const std::atomic<bool>& cancel)
{
    // A folder is recorded before its children, so the list runs depth first in sorted name order.
    folders.push_back(folder);
    for (const std::string& name : FolderEntries(folder)) {
        if (cancel)
            return;
        // Hidden folders (and "." and "..") are not entered.
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code ec;
        // symlink_status does not follow links, so linked folders are not entered and a loop of
        // links cannot recurse forever.
        const fs::file_status st = fs::symlink_status(folder + name, ec);
        if (ec || st.type() != fs::file_type::directory)
            continue;
        FindFilesRecursive(folder + name + "/", folders, cancel);
    }
}

CVTXVSTModuleListItemPtr CVTXPlugInScanner::ProbeFile(const std::string& path, const std::vector<std::string>& roots)
{
    struct stat st {};
    std::time_t created = 0;
    // Both calls must succeed, so a file that vanishes during the scan gives no item.
    if (stat(path.c_str(), &st) != 0 || !FileCreationTime(path, created))
        return {};
    CVTXVSTModuleListItemCfg item;
    item.modulePath = path;
    item.date = FormatScanDate(created);
    item.size = LowSizeWord(static_cast<std::uint64_t>(st.st_size));

    CVTXVSTModuleListItemPtr result = ProbePlugIn(item, roots);
    // The PlugInFound event carries the file path and is sent only for a successful probe.
    if (result) {
        if (boost::shared_ptr<IVTXController> controller = m_owner.GetController()) {
            controller->SendMessage(boost::make_shared<CVTXDataEvent<std::string>>(
                kEngineConnection, m_owner.GetModuleID(), kWholeConfigAddress, EventType::PlugInHostEvent,
                EventID::PlugInFound, path));
        }
    }
    return result;
}

CVTXVSTModuleListItemPtr CVTXPlugInScanner::ProbePlugIn(const CVTXVSTModuleListItemCfg& item,
                                                        const std::vector<std::string>& roots)
{
    const std::string& path = item.modulePath;
    const EVTXPlugInKind kind = PlugInKindOfFile(path);
    if (kind == EVTXPlugInKind::None || !m_prober)
        return {};
    std::string library = path;
    if (kind == EVTXPlugInKind::VST3) {
        std::string error;
        // For a VST3 path, this yields the library file to load. Failure gives no item.
        if (!vst3::ResolveModuleLibrary(path, library, error))
            return {};
    }
    // The file that is loaded, wherever links lead, must lie in a plug-in folder.
    library = CanonicalPath(library);
    if (!IsPathInsideAnyFolder(library, roots))
        return {};
    return m_prober->Probe(kind, library, item, m_cancel);
}

void CVTXPlugInScanner::CancelScan()
{
    // The flag is cleared only after the join, so the running scan sees it. The next scan then
    // starts uncancelled. PlugInScanFinished is sent here whether or not a scan was running.
    m_cancel = true;
    WaitForScan();
    m_cancel = false;
    SendHostEvent(EventID::PlugInScanFinished);
}

void CVTXPlugInScanner::SendHostEvent(const char* eventID)
{
    boost::shared_ptr<IVTXController> controller = m_owner.GetController();
    if (!controller)
        return;
    controller->SendMessage(boost::make_shared<CVTXEvent>(kEngineConnection, m_owner.GetModuleID(),
                                                          kWholeConfigAddress, EventType::PlugInHostEvent, eventID));
}

// ----------------------------------------------------------- adding files

void CVTXPlugInScanner::AddPlugInPath(const std::vector<std::string>& files)
{
    // Notices from the previous call are cleared first, even when there is no record.
    m_notices.clear();
    if (!m_record)
        return;
    // The scan thread writes the list this reads.
    WaitForScan();

    for (const std::string& file : files) {
        // Splits at the last '/'. "/opt/vst/Syn.so" gives dir "/opt/vst/" and name "Syn.so", while
        // a bare "Syn.so" gives an empty dir.
        const std::size_t slash = file.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
        const std::string name = file.substr(dir.size());
        if (!dir.empty()) {
            // This is an exact text compare, so a record holding "/opt/vst" does not match
            // "/opt/vst/" and a second entry is added. StartScan's pruning later keeps only the
            // first of the two.
            const bool known = std::any_of(m_record->vstPaths.begin(), m_record->vstPaths.end(),
                                           [&](const CVTXSerializablePtr& e) {
                                               auto p = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(e);
                                               return p && p->vstPath == dir;
                                           });
            if (!known) {
                boost::shared_ptr<CVTXVSTPathCfg> entry(new CVTXVSTPathCfg());
                entry->vstPath = dir;
                entry->isDefaultPath = false;
                m_record->vstPaths.push_back(entry);
            }
        }
        const bool listed = std::any_of(m_record->vstListItems.begin(), m_record->vstListItems.end(),
                                        [&](const CVTXSerializablePtr& e) {
                                            auto item = boost::dynamic_pointer_cast<CVTXVSTModuleListItemCfg>(e);
                                            return item && item->modulePath == file;
                                        });
        // Files already in the list are neither probed nor reported.
        if (listed)
            continue;

        const std::size_t dot = name.rfind('.');
        const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        // Each remaining file is noted as failed until it is found in its folder below. The note
        // is then removed whatever the probe returns, so the message names only files that are
        // missing, have no folder, or have another extension.
        m_notices.push_back(base);
        // A name without folder would be looked for in the current folder.
        if (dir.empty() || (extension != "so" && extension != "vst3"))
            continue;
        // Looks for the name among the folder's listed entries, so only an existing entry with a
        // UTF-8 name counts.
        for (const std::string& entry : FolderEntries(dir)) {
            if (entry != base + "." + extension)
                continue;
            // Roots are rebuilt from the record for each file, including any folder just added
            // above.
            ProbeFile(file, CanonicalFolders(ConfiguredFolders(*m_record)));
            m_notices.pop_back();
            break;
        }
    }

    if (m_notices.empty())
        return;
    QString names;
    for (const std::string& n : m_notices)
        names += QString::fromStdString(n) + (m_notices.size() > 1 ? "\n" : "");
    // The singular or plural text is chosen by the number of names, which go into %1.
    const QString text = (m_notices.size() == 1 ? Translated("Cannot load plug-in: %1!")
                                                 : Translated("Cannot load plug-ins: %1!"))
                             .arg(names);
    m_owner.SendApplicationEvent(text.toStdString(), EventID::ErrorMEssage);
}

}  // namespace Veltrix
