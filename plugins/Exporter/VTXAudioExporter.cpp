#include "VTXAudioExporter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDate>
#include <QString>
#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>
#include <taglib/tstring.h>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXDictionary.h"
#include "VTXLameMp3Encoder.h"
#include "VTXSndFileEngine.h"

namespace Veltrix {

namespace {

struct SQuality {
    int mp3Kbps;
    const char* pcm;
    double vbrQuality;
};

// By "Export Quality Index"; any other index takes the last row.
const SQuality kQuality[] = {
    {64, "Signed 16 bit PCM", 0.0},
    {96, "Signed 24 bit PCM", 0.2},
    {128, "Signed 32 bit PCM", 0.4},
    {160, "Signed 16 bit PCM", static_cast<double>(0.7f)},
    {192, "Signed 16 bit PCM", static_cast<double>(0.9f)},
    {256, "Signed 16 bit PCM", 0.4},
    {128, "Signed 16 bit PCM", 0.4},
};

const SQuality& QualityFor(VTXLong index)
{
    return index >= 0 && index <= 5 ? kQuality[index] : kQuality[6];
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The text after the last "."; empty without one.
std::string Extension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The text before the last "/" (or "\" when there is no "/").
std::string Folder(const std::string& path)
{
    std::size_t sep = path.rfind('/');
    if (sep == std::string::npos)
        sep = path.rfind('\\');
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Frames a render gathers per file before it hands them over: few system
// calls, and little to lose.
constexpr std::int64_t kRenderGatherFrames = 16384;

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

int SystemErrorOf(const IVTXAudioFile* file)
{
    if (auto* sndfile = dynamic_cast<const CVTXSndFileEngine*>(file))
        return sndfile->GetSystemError();
    if (auto* mp3 = dynamic_cast<const CVTXLameMp3Encoder*>(file))
        return mp3->GetSystemError();
    return 0;
}

// A write that went to a file whose path no longer leads to it is lost all
// the same: it counts as refused.
int WriteReaching(IVTXAudioFile& file, CVTXAudioBus<float>& bus)
{
    if (auto* sndfile = dynamic_cast<const CVTXSndFileEngine*>(&file)) {
        // Only a write that reached the file can have gone astray; gathered
        // frames are looked at when they are flushed.
        const std::int64_t before = sndfile->GetWrittenFrames();
        if (file.Write(bus) != 0)
            return 1;
        return sndfile->GetWrittenFrames() == before || sndfile->IsReachable() ? 0 : 1;
    }
    if (file.Write(bus) != 0)
        return 1;
    if (auto* mp3 = dynamic_cast<const CVTXLameMp3Encoder*>(&file))
        return mp3->IsReachable() ? 0 : 1;
    return 0;
}

}  // namespace

// One pooled live block and, per output file, how far its writing got.
struct CVTXAudioExporter::SBlock {
    enum : std::uint8_t { kToWrite = 0, kRefusedOnce = 1, kDone = 2 };
    CVTXAudioBus<float> bus{0, 0.0};
    std::vector<std::uint8_t> state;
};

// Single producer, single consumer; neither side allocates or waits.
class CVTXAudioExporter::CRing {
public:
    explicit CRing(std::size_t capacity) : m_slots(capacity + 1) {}

    bool Push(SBlock* block)
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % m_slots.size();
        if (next == m_head.load(std::memory_order_acquire))
            return false;
        m_slots[tail] = block;
        m_tail.store(next, std::memory_order_release);
        return true;
    }

    SBlock* Pop()
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return nullptr;
        SBlock* block = m_slots[head];
        m_head.store((head + 1) % m_slots.size(), std::memory_order_release);
        return block;
    }

private:
    std::vector<SBlock*> m_slots;
    std::atomic<std::size_t> m_head{0};
    std::atomic<std::size_t> m_tail{0};
};

// What one audio call needs, published whole. Offline runs carry only the
// mode and the block size. Live: the pool and its rings; the audio thread pops
// the free ring and pushes the filled one, the writer the other way round.
struct CVTXAudioExporter::SRun {
    bool live = false;
    int blockSize = 0;
    int busChannels = 0;
    int pathCount = 0;
    std::vector<std::unique_ptr<SBlock>> pool;
    std::unique_ptr<CRing> free;
    std::unique_ptr<CRing> filled;
};

VTXParameterTable CVTXAudioExporter::BuildParameters()
{
    VTXParameterTable table;
    InsertParameter(table, CVTXPluginParameter(kExporterProcessingId, "Processing", std::vector<std::string>{"Off", "On"}, 0, 1, 1, 0,
                                               kCurveList, false, 1, true));
    InsertParameter(table, CVTXPluginParameter(kExporterFinishDoneId, "Finish Done", std::vector<std::string>{""}, 0,
                                               1, 1, 0, kCurveInteger, false, 1, true));
    InsertParameter(table, CVTXPluginParameter(kExporterMetaProcessingDoneId, "Meta Processing Done",
                                               std::vector<std::string>{""}, 0, 1, 1, 0, kCurveInteger, true, 1, true));
    InsertParameter(table, CVTXPluginParameter(kExporterCancelProcessingId, "Cancel Processing",
                                               std::vector<std::string>{""}, 0, 1, 1, 0, kCurveInteger, false, 1, true));
    InsertParameter(table, CVTXPluginParameter(kExporterWritingErrorId, "Writing Error",
                                               std::vector<std::string>{"No Error", "Disc Full", "Disc Disconnected",
                                                                        "Unspecified Error"},
                                               0,
                                               4, 1, 0, kCurveInteger, true, 1, true));
    return table;
}

CVTXAudioExporter::CVTXAudioExporter(double sampleRate, int blockSize)
    : m_cfg(new CVTXAudioExporterCfg()),
      m_parameters(BuildParameters()),
      m_sampleRate(sampleRate),
      m_blockSize(std::max(blockSize, 0)),
      m_silence(static_cast<std::size_t>(m_blockSize), 0.0f)
{
    m_cfg->setDefaults();
}

CVTXAudioExporter::~CVTXAudioExporter()
{
    Disarm();
    // The writer drains what was queued and closes its files before it ends.
    StopWriter();
    Stop();
    m_files.clear();
}

double CVTXAudioExporter::GetParameter(std::int32_t id) const
{
    auto it = m_parameters.find(id);
    return it == m_parameters.end() ? 0.0 : it->second.value;
}

std::size_t CVTXAudioExporter::PoolSize() const
{
    return m_run ? m_run->pool.size() : 0;
}

void CVTXAudioExporter::QueueOutputParameter(std::int32_t id, double value)
{
    m_reports.Push(id, value);
}

double CVTXAudioExporter::FreeBytes() const
{
    if (m_cfg->outputFilePaths.empty() || m_cfg->outputFilePaths.front().empty())
        return 0.0;
    std::string folder = Folder(m_cfg->outputFilePaths.front());
    if (folder.empty())
        folder = ".";
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0)
        return 0.0;
    return static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
}

int CVTXAudioExporter::ClassifyWriteFailure(const IVTXAudioFile* file) const
{
    const std::vector<std::string>& paths = m_cfg->outputFilePaths;
    if (!paths.empty() && !paths.front().empty()) {
        const std::string folder = Folder(paths.front());
        if (!folder.empty() && !IsFolder(folder))
            return kExportDiscDisconnected;
    }
    const int error = SystemErrorOf(file);
    if (error == ENOSPC || error == EDQUOT)
        return kExportDiscFull;
    // Less room than one block of the file is full too, whatever the write said.
    const double oneBlock = static_cast<double>(m_blockSize) * static_cast<double>(std::max<VTXLong>(m_fileChannels, 1)) * 4.0;
    if (FreeBytes() < oneBlock)
        return kExportDiscFull;
    return kExportUnspecifiedError;
}

// ----------------------------------------------------------------- control

void CVTXAudioExporter::Quiesce()
{
    // The published run stays: the audio thread may go on queueing into it.
    ParkWriter();
}

bool CVTXAudioExporter::FilesMatchJob() const
{
    // A file that could not be opened is tried again with the new job.
    return m_filesOpen && m_files.size() == m_openedPaths.size() && m_openedPaths == m_cfg->outputFilePaths &&
           m_openedChannels == m_cfg->channelsNumber && m_openedQuality == m_cfg->exportQualityIndex;
}

void CVTXAudioExporter::CloseParkedFiles()
{
    if (m_run && m_run->live) {
        if (m_filesOpen) {
            TakeFilled();
            WritePending(true);
        }
        while (!m_pending.empty()) {
            ReleaseBlock(m_pending.front());
            m_pending.pop_front();
        }
    } else {
        m_pending.clear();
    }
    CloseFiles();
    m_files.clear();
    m_views.clear();
    m_filesOpen = false;
}

void CVTXAudioExporter::Disarm()
{
    m_published.Publish(nullptr);
}

void CVTXAudioExporter::PublishOffline()
{
    auto run = std::make_shared<SRun>();
    run->blockSize = m_blockSize;
    m_published.Publish(std::move(run));
}

void CVTXAudioExporter::Prepare()
{
    Quiesce();
    const bool live = static_cast<bool>(m_cfg->liveMode == true);
    // An offline audio call reads the files and buses changed below; a live
    // one reads only its run, which stays until ArmLive replaces it.
    if (!m_live || !live)
        Disarm();
    if (!m_live)
        CloseFiles();
    // A job message comes with every marker set while recording: the files it
    // names already go on as they are, one MP3 stream each.
    const bool keepFiles = m_live && live && FilesMatchJob();
    if (m_live && !keepFiles)
        CloseParkedFiles();
    // Offline the render call owns the files: no writer, not even a parked one.
    if (!live)
        StopWriter();
    if (!keepFiles) {
        m_files.clear();
        m_filesOpen = false;
    }
    m_offlineRunning = false;
    m_live = live;
    m_offlineBuses.clear();
    for (std::size_t i = 0; i < m_cfg->outputFilePaths.size(); ++i)
        m_offlineBuses.emplace_back(new CVTXAudioBus<float>(static_cast<VTXLong>(i), m_sampleRate));
    if (live) {
        ArmLive();
    } else {
        m_run.reset();
        WriteTags(false);
        PublishOffline();
    }
}

void CVTXAudioExporter::SetProcessing(double sampleRate, int blockSize)
{
    if (m_live && WriterRunning() && sampleRate == m_sampleRate && blockSize == m_blockSize)
        return;
    Disarm();
    Stop();
    if (m_live) {
        Quiesce();
        CloseParkedFiles();
    }
    m_sampleRate = sampleRate;
    m_blockSize = std::max(blockSize, 0);
    m_filesOpen = false;
    m_silence.assign(static_cast<std::size_t>(m_blockSize), 0.0f);
    if (m_live)
        ArmLive();
    else
        PublishOffline();
}

void CVTXAudioExporter::SetParameter(std::int32_t id, double value)
{
    auto it = m_parameters.find(id);
    if (it != m_parameters.end())
        it->second.SetNormalized(value);
    switch (id) {
    case kExporterProcessingId:
        if (value == 1.0)
            Start();
        else
            Stop();
        break;
    case kExporterFinishDoneId:
        if (value != 1.0)
            break;
        if (m_live) {
            // The writer drains and closes; the audio thread only tells it
            // (a writer started later begins without the request).
            m_accepting = false;
            m_finishRequest = true;
            SetParameter(kExporterProcessingId, 0.0);
        } else {
            Stop();
            WriteTags(true);
        }
        break;
    case kExporterCancelProcessingId:
        if (value == 1.0)
            Cancel();
        break;
    default:
        break;
    }
}

void CVTXAudioExporter::Start()
{
    m_parameters.at(kExporterMetaProcessingDoneId).SetValue(0.0);
    if (m_live) {
        // Accepting first: an arming that clears the open request when it
        // starts its writer then sees the start and asks again.
        m_accepting = true;
        // A first start or a start after a finish (also one the writer has
        // not carried out yet): the writer opens the files, appending.
        // The finish flag first: the writer clears it only after it has
        // marked the files closed, so one of the two reads sees the finish.
        if (m_finishRequest || !m_filesOpen)
            m_openRequest = true;
        return;
    }
    OpenFiles();
    m_filesOpen = true;
    m_offlineRunning = true;
}

void CVTXAudioExporter::Stop()
{
    if (m_live) {
        m_accepting = false;
        return;
    }
    const bool ending = m_offlineRunning;
    m_offlineRunning = false;
    m_parameters.at(kExporterProcessingId).SetValue(0.0);
    // What is still gathered goes to the files now, where a failure can be
    // told as any write's is.
    if (ending) {
        if (IVTXAudioFile* failed = FlushFiles(true)) {
            QueueOutputParameter(kExporterWritingErrorId, ClassifyWriteFailure(failed));
            CloseFiles();
            DeleteFiles();
            return;
        }
    }
    CloseFiles();
}

void CVTXAudioExporter::Cancel()
{
    m_offlineRunning = false;  // nothing to hand to the files: they go
    Stop();
    for (std::int32_t id : {kExporterFinishDoneId, kExporterMetaProcessingDoneId, kExporterCancelProcessingId})
        m_parameters.at(id).SetValue(0.0);
    if (m_live) {
        m_cancelRequest = true;
    } else {
        DeleteFiles();
    }
}

bool CVTXAudioExporter::FinishFiles(VTXLong code, const CVTXAudioMarkersCfg* markers)
{
    bool finished = true;
    if (WriterRunning())
        finished = FinishLiveRun(m_finishTimeoutMs);
    else if (m_live)
        CloseParkedFiles();  // a parked writer keeps its files open
    // Live, the parameter table belongs to the audio thread: only the switch.
    if (m_live)
        m_accepting = false;
    else
        SetParameter(kExporterProcessingId, 0.0);
    if (!m_live)
        CloseFiles();
    if (!finished) {
        // Still writing: tagging now could damage the files; the loss is reported.
        std::fprintf(stderr, "Export files not finished in time; not tagged\n");
        QueueOutputParameter(kExporterWritingErrorId, kExportUnspecifiedError);
        return false;
    }
    if (code == kExportWriteTagsCode) {
        if (markers && !markers->markers.empty())
            m_cfg->Markers().mergeFrom(markers);
        WriteTags(false);
    }
    return true;
}

void CVTXAudioExporter::CloseFiles()
{
    for (auto& entry : m_files)
        if (entry.second)
            entry.second->Close();
}

void CVTXAudioExporter::DeleteFiles()
{
    for (auto& entry : m_files)
        if (entry.second)
            entry.second->Delete();
}

// ------------------------------------------------------------------- audio

void CVTXAudioExporter::Process(float* const* inputs, float* const*, int inputChannels, int samples)
{
    const CVTXRtSnapshot<SRun>::Reader run(m_published);
    if (!run || samples <= 0 || run->blockSize <= 0)
        return;
    const int blockSize = run->blockSize;
    inputChannels = inputs ? std::max(inputChannels, 0) : 0;

    if (run->live) {
        if (!m_accepting || run->pool.empty())
            return;
        // A block longer than promised goes in pieces of the pool's size.
        for (int done = 0; done < samples; done += blockSize) {
            const int frames = std::min(blockSize, samples - done);
            SBlock* block = run->free->Pop();
            if (!block) {
                m_droppedBlocks.fetch_add(1, std::memory_order_relaxed);
                if (!m_dropping)
                    QueueOutputParameter(kExporterWritingErrorId, kExportUnspecifiedError);
                m_dropping = true;
                continue;
            }
            m_dropping = false;
            const std::size_t channels = block->bus.GetChannelCount();
            for (std::size_t c = 0; c < channels; ++c) {
                CVTXAudioBuffer<float>& out = block->bus.GetChannel(c);
                const float* in = (c < 8 && static_cast<int>(c) < inputChannels) ? inputs[c] : nullptr;
                if (in)
                    std::memcpy(out.GetData(), in + done, sizeof(float) * static_cast<std::size_t>(frames));
                else
                    std::memset(out.GetData(), 0, sizeof(float) * static_cast<std::size_t>(frames));
                out.SetValidFrames(frames);
            }
            block->bus.SetValidFrames(frames);
            run->filled->Push(block);
        }
        return;
    }

    if (!m_offlineRunning || !m_filesOpen)
        return;
    const VTXLong channelsNumber = m_cfg->channelsNumber;
    for (int done = 0; done < samples && m_offlineRunning; done += blockSize) {
        const int frames = std::min(blockSize, samples - done);
        auto input = [&](int c) -> float* {
            // A channel the host did not give is silence, never read.
            return c < inputChannels && inputs[c] ? inputs[c] + done : m_silence.data();
        };
        if (channelsNumber == 1) {
            for (std::size_t k = 0; k < m_offlineBuses.size(); ++k) {
                float* one[1] = {input(static_cast<int>(k))};
                m_offlineBuses[k]->AttachBuffers(one, 1, frames, frames);
            }
        } else if (channelsNumber == 2 && !m_offlineBuses.empty()) {
            float* two[2] = {input(0), input(1)};
            m_offlineBuses[0]->AttachBuffers(two, 2, frames, frames);
        }
        for (std::size_t i = 0; i < m_offlineBuses.size(); ++i) {
            auto it = m_files.find(static_cast<int>(i));
            if (it == m_files.end() || !it->second)
                continue;
            if (WriteReaching(*it->second, *m_offlineBuses[i]) == 0)
                continue;
            FailOffline(it->second.get());
            return;
        }
    }
    if (IVTXAudioFile* failed = FlushFiles(false))
        FailOffline(failed);
}

void CVTXAudioExporter::FailOffline(const IVTXAudioFile* file)
{
    m_offlineRunning = false;
    QueueOutputParameter(kExporterWritingErrorId, ClassifyWriteFailure(file));
    Cancel();
}

// ------------------------------------------------------------------- files

void CVTXAudioExporter::MakePathsUnique()
{
    std::vector<std::string>& paths = m_cfg->outputFilePaths;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string original = paths[i];
        if (std::count(paths.begin(), paths.end(), original) < 2)
            continue;
        const std::size_t dot = original.rfind('.');
        const std::string stem = dot == std::string::npos ? original : original.substr(0, dot);
        const std::string tail = dot == std::string::npos ? std::string() : original.substr(dot);
        int k = 0;
        for (std::string& path : paths) {
            if (path != original)
                continue;
            // Each repeated path keeps its own extension and a name nobody else has.
            std::string candidate;
            do {
                candidate = stem + "_" + std::to_string(k++) + tail;
            } while (std::find(paths.begin(), paths.end(), candidate) != paths.end());
            path = candidate;
        }
    }
}

std::string CVTXAudioExporter::FormatNameForExtension(const std::string& path)
{
    std::string ext = Lower(Extension(path));
    if (ext == "ogg")
        ext = "oga";
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info)) != 0)
            continue;
        if (info.extension && info.name && ext == info.extension)
            return info.name;
    }
    return std::string();
}

int CVTXAudioExporter::OpenFiles()
{
    CloseFiles();
    m_files.clear();
    MakePathsUnique();
    m_fileChannels = m_cfg->channelsNumber;
    const SQuality& quality = QualityFor(m_cfg->exportQualityIndex);
    const std::vector<std::string> paths = m_cfg->outputFilePaths;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // Extensions match in any case: "x.MP3" is an MP3 too.
        const std::string ext = Lower(Extension(path));
        boost::shared_ptr<IVTXAudioFile> file;
        int result = 1;
        if (ext == "mp3") {
            auto* encoder = new CVTXLameMp3Encoder(path, m_sampleRate, m_blockSize, m_fileChannels);
            file.reset(encoder);
            encoder->SetBitRate(quality.mp3Kbps);
            result = encoder->Open(m_live ? 3 : 2, 0, false);
        } else {
            boost::shared_ptr<CVTXAudioTrackCfg> track(new CVTXAudioTrackCfg());
            track->path = path;
            track->channels = m_fileChannels;
            track->sampleRate = static_cast<VTXLong>(m_sampleRate);
            if (ext == "ogg") {
                track->format = "OGG (OGG Container format)";
                track->subFormat = "Vorbis";
            } else {
                if (ext == "wav")
                    track->format = "WAV (Microsoft)";
                else if (ext == "w64")
                    track->format = "W64 (SoundFoundry WAVE 64)";
                else
                    track->format = FormatNameForExtension(path);
                track->subFormat = quality.pcm;
            }
            auto* engine = new CVTXSndFileEngine(track, m_sampleRate, m_blockSize);
            file.reset(engine);
            engine->SetVBRQuality(quality.vbrQuality);
            if (m_live) {
                // A live export continues what an earlier run of it wrote.
                result = engine->Open(Exists(path) ? 3 : 2, 0, false);
                if (result == 0)
                    engine->SeekToEnd();
            } else {
                result = engine->Open(2, 0, false);
                // A render writes in pieces of many blocks; the files get
                // them at the latest with the flush each second.
                if (result == 0)
                    engine->SetWriteGathering(kRenderGatherFrames);
            }
        }
        if (result != 0) {
            file->Close();
            QueueOutputParameter(kExporterWritingErrorId, kExportUnspecifiedError);
            continue;
        }
        m_files[static_cast<int>(i)] = file;
    }
    return 0;
}

void CVTXAudioExporter::WriteTags(bool report)
{
    CVTXAudioExporterCfg copy;
    copy = *m_cfg;
    for (const char* key : {"Output File Paths", "Export Quality Index", "Channels Number", "LiveMode"})
        copy.getDictionary()->RemoveAttribute(key);
    std::string comment;
    const bool haveComment = copy.getDictionary()->SaveToString(comment) == 0;

    if (!m_cfg->name.empty() && m_cfg->name != "__") {
        const QDate date = QDate::fromString(QString::fromStdString(m_cfg->creationDate), Qt::TextDate);
        for (const std::string& path : m_cfg->outputFilePaths) {
            TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
            if (ref.isNull() || !ref.tag())
                continue;
            TagLib::Tag* tag = ref.tag();
            if (haveComment)
                tag->setComment(TagLib::String(comment, TagLib::String::UTF8));
            tag->setArtist(TagLib::String(m_cfg->author, TagLib::String::UTF8));
            tag->setAlbum(TagLib::String(m_cfg->category, TagLib::String::UTF8));
            tag->setTitle(TagLib::String(m_cfg->name, TagLib::String::UTF8));
            if (date.isValid())
                tag->setYear(static_cast<unsigned>(date.year()));
            // ID3v2.3, which every reader knows, where the format has ID3.
            if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(ref.file()))
                mpeg->save(TagLib::MPEG::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v3);
            else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(ref.file()))
                wav->save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v3);
            else
                ref.save();
        }
    }
    if (report) {
        m_parameters.at(kExporterMetaProcessingDoneId).SetValue(1.0);
        QueueOutputParameter(kExporterMetaProcessingDoneId, 1.0);
        m_parameters.at(kExporterMetaProcessingDoneId).SetValue(0.0);
    }
}

// -------------------------------------------------------------- live writer

void CVTXAudioExporter::ArmLive()
{
    ParkWriter();
    m_pending.clear();
    m_pathCount = static_cast<int>(std::min<std::size_t>(m_cfg->outputFilePaths.size(), 255));
    if (m_pathCount < 1 || m_blockSize <= 0 || m_sampleRate <= 0) {
        CloseParkedFiles();
        Disarm();
        m_run.reset();
        return;
    }
    // One path: the bus holds the file's channels (two at least); several:
    // one channel per path.
    const VTXLong fileChannels = m_cfg->channelsNumber;
    m_busChannels = m_pathCount == 1 ? static_cast<int>(std::max<VTXLong>(2, std::min<VTXLong>(fileChannels, 8)))
                                     : m_pathCount;
    // The whole blocks of five seconds.
    const std::size_t count =
        static_cast<std::size_t>(std::max(2.0, 5.0 / (static_cast<double>(m_blockSize) / m_sampleRate)));
    // A run of the same shape is kept, with what the audio thread queued in
    // it while no writer ran; another one is built whole and published in its
    // place (blocks queued in the old one are given up).
    if (!m_run || !m_run->live || m_run->blockSize != m_blockSize || m_run->busChannels != m_busChannels ||
        m_run->pathCount != m_pathCount || m_run->pool.size() != count) {
        auto run = std::make_shared<SRun>();
        run->live = true;
        run->blockSize = m_blockSize;
        run->busChannels = m_busChannels;
        run->pathCount = m_pathCount;
        run->free.reset(new CRing(count));
        run->filled.reset(new CRing(count));
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<SBlock> block(new SBlock());
            block->bus.SetChannels(m_busChannels, m_blockSize, 0);
            block->state.assign(static_cast<std::size_t>(m_pathCount), SBlock::kToWrite);
            run->free->Push(block.get());
            run->pool.push_back(std::move(block));
        }
        m_run = std::move(run);
    }
    if (m_published.Current() != m_run)
        m_published.Publish(m_run);
    StartWriter();
    // The writer starts without an open request: a start made before it
    // (or while it started) asks again here.
    if (m_accepting)
        m_openRequest = true;
}

// A parked writer goes on: it starts as a new one does, without the requests
// made while no run was armed.
void CVTXAudioExporter::StartWriter()
{
    if (m_writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_writerMutex);
            if (!m_parkRequest)
                return;
            m_openRequest = false;
            // Files kept open across the park still owe a finish or cancel
            // asked for meanwhile.
            if (!m_filesOpen) {
                m_finishRequest = false;
                m_cancelRequest = false;
            }
            // Cleared here, not by the writer: a park asked again before the
            // writer woke must wait for a run end of its own.
            m_parkRequest = false;
            m_parked = false;
            ++m_unparks;
        }
        m_writerWake.notify_all();
        return;
    }
    m_writerQuit = false;
    m_openRequest = false;
    m_finishRequest = false;
    m_cancelRequest = false;
    m_parkRequest = false;
    m_parked = false;
    m_writer = std::thread([this] { WriterLoop(); });
}

void CVTXAudioExporter::StopWriter()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_writerMutex);
        m_writerQuit = true;
    }
    m_writerWake.notify_all();
    m_writer.join();
}

// The writer writes what was queued (its files stay open) and then waits,
// touching nothing, until the next arming lets it go on: a re-arming costs
// one hand-over instead of a thread's end and start.
void CVTXAudioExporter::ParkWriter()
{
    if (!m_writer.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_writerMutex);
    m_parkRequest = true;
    m_writerWake.notify_all();
    m_runEnded.wait(lock, [&] { return m_parked; });
}

bool CVTXAudioExporter::WriterRunning()
{
    if (!m_writer.joinable())
        return false;
    std::lock_guard<std::mutex> lock(m_writerMutex);
    return !m_parkRequest;
}

bool CVTXAudioExporter::FinishLiveRun(int timeoutMs, bool stopAccepting)
{
    std::unique_lock<std::mutex> lock(m_writerMutex);
    // Only a run end that began after this request has taken every block
    // queued before it; one already under way may leave some behind.
    const std::uint64_t request = ++m_finishRequests;
    if (stopAccepting)
        m_accepting = false;
    m_finishRequest = true;
    m_writerWake.notify_all();
    return m_runEnded.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                               [&] { return m_finishesServed.load() >= request; });
}

void CVTXAudioExporter::TakeFilled()
{
    while (SBlock* block = m_run->filled->Pop())
        m_pending.push_back(block);
}

void CVTXAudioExporter::ReleaseBlock(SBlock* block)
{
    std::fill(block->state.begin(), block->state.end(), SBlock::kToWrite);
    m_run->free->Push(block);
}

bool CVTXAudioExporter::WritePending(bool)
{
    const auto now = std::chrono::steady_clock::now();
    while (!m_pending.empty()) {
        SBlock* block = m_pending.front();
        for (auto& entry : m_files) {
            const std::size_t index = static_cast<std::size_t>(entry.first);
            if (index >= block->state.size() || block->state[index] == SBlock::kDone || !entry.second)
                continue;
            // Done for this file whatever happens: no file gets a block twice,
            // and a refusing file never holds the others back.
            block->state[index] = SBlock::kDone;
            if (index < m_fileRetryAt.size() && now < m_fileRetryAt[index])
                continue;  // resting after a refusal: this block is lost for it
            CVTXAudioBus<float>* source = &block->bus;
            if (m_pathCount > 1) {
                if (index >= block->bus.GetChannelCount() || index >= m_views.size())
                    continue;
                float* channel[1] = {block->bus.GetChannel(index).GetData()};
                const VTXLong frames = block->bus.GetValidFrames();
                m_views[index]->AttachBuffers(channel, 1, frames, frames);
                source = m_views[index].get();
            }
            // A refused block is offered once more at once; then the file rests
            // and is tried again with a block after its pause.
            if (WriteReaching(*entry.second, *source) == 0 || WriteReaching(*entry.second, *source) == 0)
                continue;
            if (index < m_fileRetryAt.size())
                m_fileRetryAt[index] = now + std::chrono::milliseconds(kRefusedFilePauseMs);
            if (index < m_fileReported.size() && !m_fileReported[index]) {
                m_fileReported[index] = true;
                const int code = ClassifyWriteFailure(entry.second.get());
                std::fprintf(stderr, "Live export: file %zu refuses its blocks (error %d)\n", index, code);
                QueueOutputParameter(kExporterWritingErrorId, code);
            }
        }
        m_pending.pop_front();
        ReleaseBlock(block);
    }
    return true;
}

void CVTXAudioExporter::EndRun(bool keepFiles)
{
    TakeFilled();
    // Blocks of a start whose open request an earlier open took: they belong
    // in the files (appended), never thrown away.
    if (keepFiles && !m_pending.empty() && !m_filesOpen) {
        m_openRequest = true;
        OpenRequestedFiles();
    }
    if (keepFiles && m_filesOpen) {
        WritePending(true);
    } else {
        while (!m_pending.empty()) {
            ReleaseBlock(m_pending.front());
            m_pending.pop_front();
        }
    }
    if (keepFiles)
        CloseFiles();
    else
        DeleteFiles();
    m_files.clear();
    m_views.clear();
    m_filesOpen = false;
}

void CVTXAudioExporter::DrainRun()
{
    TakeFilled();
    if (!m_pending.empty() && !m_filesOpen) {
        m_openRequest = true;
        OpenRequestedFiles();
    }
    if (m_filesOpen) {
        WritePending(true);
        FlushFiles(true);
    }
    while (!m_pending.empty()) {
        ReleaseBlock(m_pending.front());
        m_pending.pop_front();
    }
}

void CVTXAudioExporter::OpenRequestedFiles()
{
    if (!m_openRequest.load() || m_filesOpen)
        return;
    m_openedPaths = m_cfg->outputFilePaths;
    m_openedChannels = m_cfg->channelsNumber;
    m_openedQuality = m_cfg->exportQualityIndex;
    OpenFiles();
    m_views.clear();
    for (int i = 0; i < m_pathCount; ++i)
        m_views.emplace_back(new CVTXAudioBus<float>(i, m_sampleRate));
    // Each run reports a refusing file once and tries every file at once.
    m_fileReported.assign(static_cast<std::size_t>(m_pathCount), false);
    m_fileRetryAt.assign(static_cast<std::size_t>(m_pathCount), std::chrono::steady_clock::time_point());
    m_filesOpen = true;
    m_openRequest = false;
}

void CVTXAudioExporter::WriterLoop()
{
    for (;;) {
        bool park = false;
        {
            std::unique_lock<std::mutex> lock(m_writerMutex);
            m_writerWake.wait_for(lock, std::chrono::milliseconds(100), [&] {
                return m_writerQuit.load() || m_finishRequest.load() || m_cancelRequest.load() || m_parkRequest;
            });
            park = m_parkRequest;
        }
        if (m_cancelRequest.exchange(false)) {
            EndRun(false);
            m_openRequest = false;
        }
        // Opened before a finish is carried out, so blocks queued after a
        // start always reach a file; a start after a finish reopens next pass.
        OpenRequestedFiles();
        if (park && !m_finishRequest.load() && !m_writerQuit.load()) {
            DrainRun();
            std::unique_lock<std::mutex> lock(m_writerMutex);
            m_parked = true;
            const std::uint64_t unparks = m_unparks;
            m_runEnded.notify_all();
            m_writerWake.wait(lock, [&] { return m_unparks != unparks || m_writerQuit.load(); });
            if (m_writerQuit.load()) {
                lock.unlock();
                CloseParkedFiles();
                return;
            }
            continue;
        }
        if (m_finishRequest.load() || m_writerQuit.load() || park) {
            std::uint64_t serving = 0;
            {
                std::lock_guard<std::mutex> lock(m_writerMutex);
                serving = m_finishRequests.load();
            }
            EndRun(true);
            {
                std::lock_guard<std::mutex> lock(m_writerMutex);
                const bool newer = m_finishRequests.load() != serving;
                // A request that came during this run end gets one of its own.
                m_finishRequest = newer;
                // A finished run is not reopened by a start made before it.
                if (!newer && serving != m_finishesServed.load())
                    m_openRequest = false;
                m_finishesServed = serving;
            }
            m_runEnded.notify_all();
            if (m_writerQuit.load())
                return;
            if (park) {
                std::unique_lock<std::mutex> lock(m_writerMutex);
                m_parked = true;
                const std::uint64_t unparks = m_unparks;
                m_runEnded.notify_all();
                m_writerWake.wait(lock, [&] { return m_unparks != unparks || m_writerQuit.load(); });
                // Quit while parked: the run has ended already.
                if (m_writerQuit.load())
                    return;
            }
            continue;
        }
        TakeFilled();
        if (m_filesOpen) {
            WritePending(false);
            FlushFiles(false);
        }
    }
}

IVTXAudioFile* CVTXAudioExporter::FlushFiles(bool now)
{
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - m_lastFlush < std::chrono::seconds(1))
        return nullptr;
    m_lastFlush = time;
    IVTXAudioFile* failed = nullptr;
    for (auto& entry : m_files)
        if (auto* sndfile = dynamic_cast<CVTXSndFileEngine*>(entry.second.get()))
            if ((sndfile->FlushWrites() != 0 || !sndfile->IsReachable()) && !failed)
                failed = sndfile;
    return failed;
}

}  // namespace Veltrix
