#include "VTXAudioHashing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <tinyxml.h>

#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"
#include "VTXDictionary.h"
#include "VTXFileUtils.h"

namespace Veltrix {

namespace {

// A lock older than this was left by a writer that died.
constexpr std::int64_t kStaleLockMs = 120000;
// Every this many one-second checks the lock's age is looked at again.
constexpr int kAgeCheckInterval = 12;
constexpr int kDefaultWaitLimitSeconds = 600;
// The owner touches its lock this often while it reads a long recording, so
// that nobody takes it for stale.
constexpr auto kLockRefresh = std::chrono::seconds(10);

constexpr std::size_t kReadSize = std::size_t(1) << 20;
// A recording is hashed once its writer has closed it; a writer that keeps it
// longer (a new recording into it) gets the file hashed as it is.
constexpr int kWriterWaitMs = 60000;

std::atomic<int> g_waitLimitSeconds{kDefaultWaitLimitSeconds};

// 1 when created, 0 when another writer holds it, -1 when it cannot be made.
int TryCreateLock(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;
    const bool written = ::write(fd, "1", 1) == 1;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.constData());
        return -1;
    }
    return 1;
}

// Deletes the lock when it was last modified too long ago; true when it is gone.
bool RemoveIfStale(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t ageMs = (std::int64_t(now.tv_sec) - st.st_mtim.tv_sec) * 1000 +
                               (std::int64_t(now.tv_nsec) - st.st_mtim.tv_nsec) / 1000000;
    if (ageMs <= kStaleLockMs)
        return false;
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

bool TakeLock(const QByteArray& path)
{
    int state = TryCreateLock(path);
    if (state == 0 && RemoveIfStale(path))
        state = TryCreateLock(path);
    int checks = 0;
    const int limit = g_waitLimitSeconds.load();
    for (int waited = 0; state == 0 && waited < limit; ++waited) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state = TryCreateLock(path);
        if (state == 0 && ++checks == kAgeCheckInterval) {
            checks = 0;
            if (RemoveIfStale(path))
                state = TryCreateLock(path);
        }
    }
    return state == 1;
}

// Lower-case hexadecimal SHA-256 of the whole file; empty when it cannot be read.
// OpenSSL's digest uses the processor's SHA instructions where it has them;
// reads of 1 MiB keep the system calls few.
QString DigestOf(const QString& audioPath, const QByteArray& lockPath)
{
    const int fd = OpenWhenWritten(QFile::encodeName(audioPath).toStdString(), kWriterWaitMs);
    if (fd < 0)
        return QString();
    // OpenSSL keeps state per thread until the thread ends; pool threads end
    // after the program's exit has begun, so the state goes with the digest.
    struct ThreadStateRelease {
        ~ThreadStateRelease() { OPENSSL_thread_stop(); }
    } releaseThreadState;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(ok ? kReadSize : 0);
    auto lastTouch = std::chrono::steady_clock::now();
    while (ok) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(n)) == 1;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTouch >= kLockRefresh) {
            ::utimensat(AT_FDCWD, lockPath.constData(), nullptr, 0);
            lastTouch = now;
        }
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex());
}

bool WriteRecord(const QString& audioPath, const QString& recordPath, const std::string& recordingInformation,
                 const QByteArray& lockPath)
{
    const QString digest = DigestOf(audioPath, lockPath);
    if (digest.isEmpty())
        return false;
    const QDateTime hashedAt = QDateTime::currentDateTime();
    const QFileInfo audio(audioPath);
    const QDateTime modified = audio.lastModified();

    CVTXAudioHashedFileInfo record;
    record.fileName = audio.fileName().toStdString();
    record.fileDate = modified.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    record.fileTime = modified.toString(QStringLiteral("HH:mm:ss")).toStdString();
    record.hashDate = hashedAt.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    record.hashTime = hashedAt.toString(QStringLiteral("HH:mm:ss")).toStdString();
    record.hashValue = digest.toStdString();
    record.hashAlgorithm = "SHA-256";
    if (!recordingInformation.empty()) {
        if (!RecordingInformationReadable(recordingInformation))
            return false;
        CVTXAudioHashedFileProgramInfo info;
        info.getDictionary()->LoadFromString(recordingInformation);
        record.SessionInfo() = info;
    }
    // Written under a temporary name and renamed over the old record, which
    // stays as it was when anything fails.
    return record.getDictionary()->SaveToFile(QFile::encodeName(recordPath).toStdString()) == 0;
}

}  // namespace

bool HashAudioFile(const QString& audioPath, const QString& recordPath, const std::string& recordingInformation)
{
    if (audioPath.isEmpty() || !QFileInfo(audioPath).isFile())
        return false;
    if (!RecordingInformationReadable(recordingInformation))
        return false;
    QString record = recordPath;
    if (record.isEmpty()) {
        const QFileInfo audio(audioPath);
        record = audio.path() + QLatin1Char('/') + audio.completeBaseName() + QStringLiteral(".xml");
    }
    const QByteArray lockPath = QFile::encodeName(record + QStringLiteral(".lock"));
    if (!TakeLock(lockPath))
        return false;
    const bool written = WriteRecord(audioPath, record, recordingInformation, lockPath);
    ::unlink(lockPath.constData());
    return written;
}

bool RecordingInformationReadable(const std::string& recordingInformation)
{
    if (recordingInformation.empty())
        return true;
    // What the programs write: a dict of the record's keys, some of them
    // possibly blank (a blank text counts no key, so loading alone does not
    // tell a whole record from a broken one).
    try {
        TiXmlDocument doc;
        ParsePlistText(doc, recordingInformation, TIXML_DEFAULT_ENCODING);
        const TiXmlElement* dict = doc.FirstChildElement();
        return dict && dict->ValueStr() == "dict" && !dict->NextSiblingElement();
    } catch (...) {
        return false;
    }
}

void SetHashLockWaitLimitSeconds(int seconds)
{
    g_waitLimitSeconds.store(seconds > 0 ? seconds : kDefaultWaitLimitSeconds);
}

}  // namespace Veltrix
