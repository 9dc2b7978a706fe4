#pragma once

// ISO disc images of exported files and burning them to a disc. The images are
// built and burnt by xorriso, started with an argument list (never a shell).
// Every function blocks its thread for the whole run and uses no GUI; callers
// run them on Qt's global thread pool.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace Veltrix {

// Builds an ISO image holding each listed file at its root under its own
// name, replacing an image at that path. The title is the volume name, cut to
// the 32 bytes a volume name can hold. True only when xorriso ended in time
// with success and the image is not empty; failures are appended to `errors`
// (xorriso's own messages as one entry).
bool CreateIsoImage(const QStringList& files, const QString& imagePath, const QString& title, QStringList& errors);

// Burns the image to a drive that GetOpticalDrives lists; without a drive, to
// the only drive it lists. True when xorriso ended in time with success; why
// not (no drive to take, xorriso's own messages) is appended to `errors`.
bool BurnIsoImage(const QString& imagePath, const QString& drive, QStringList& errors);
bool BurnIsoImage(const QString& imagePath, const QString& drive);
// The drive a burn goes to: `drive` when the system lists it; without one,
// the only listed drive. Empty, with the reason in `errors`, otherwise.
QString ChooseBurnDrive(const QString& drive, QStringList& errors);

// Builds "<seconds since 1970>-temp-burn.iso" of the files in a new temporary
// folder, named by the date and time of the run. The folder goes again when
// the build fails.
bool CreateTempIsoImage(const QStringList& files);

// The optical drives ("/dev/sr0", ...) and then the "stdio:" pseudo-drives of
// the machine setting "ExtraBurnDrives" (entries separated by ";").
QStringList GetOpticalDrives();
// The drives named in the text of /proc/sys/dev/cdrom/info, in number order.
QStringList ParseCdromInfo(const QString& text);

// How xorriso is run. `ended` is false when it could not be started or was
// stopped over its time limit.
struct DiscToolRun {
    bool ended = false;
    int exitCode = -1;
    std::string errors;  // its standard error
};
using DiscToolRunner = std::function<DiscToolRun(const std::vector<std::string>& argv, int timeoutMs)>;
// Replaces how xorriso is run (tests); an empty runner restores the real one.
void SetDiscToolRunner(DiscToolRunner runner);
// The real run: xorriso in a process group of its own, stopped over its limit.
DiscToolRun RunDiscTool(const std::vector<std::string>& argv, int timeoutMs);
// While set, a running xorriso is stopped (its process group, by id) and a
// new run ends at once as not ended.
void StopDiscTools(bool stop);
bool AreDiscToolsStopped();

}  // namespace Veltrix
