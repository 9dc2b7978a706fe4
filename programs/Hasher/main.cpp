// Hasher: writes the hash record of one recording in a process of its own, so
// that the main program need not wait for it. No window; nothing the libraries
// might print reaches the terminal.
//
//   Hasher <audio file> <record path or ""> [<recording information plist>]
//
// Exit code 1 when the record was written, 0 when not, 2 when the recording
// information does not read as a record (nothing is written then, and one
// line on standard error says so), -1 (255) with fewer than two arguments.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

#include "VTXAudioHashing.h"

namespace {

void Say(int fd, const std::string& line)
{
    const std::string text = "Hasher: " + line + "\n";
    if (fd >= 0 && ::write(fd, text.data(), text.size()) < 0)
        return;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Our own message goes to the error output we were given; nothing the
    // libraries might report does.
    const int own = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    if (argc < 3)
        return -1;
    const QString audio = QFile::decodeName(argv[1]);
    const QString record = QFile::decodeName(argv[2]);
    const std::string information = argc > 3 ? argv[3] : std::string();
    if (!audio.isEmpty() && QFileInfo(audio).isFile() && !Veltrix::RecordingInformationReadable(information)) {
        Say(own, "the recording information is not a valid record; no hash record was written");
        return 2;
    }
    return Veltrix::HashAudioFile(audio, record, information) ? 1 : 0;
}
