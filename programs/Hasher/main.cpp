// Hasher: writes the hash record of one recording in a process of its own, so
// that the main program need not wait for it. No window, no output.
//
//   Hasher <audio file> <record path or ""> [<recording information plist>]
//
// Exit code 1 when the record was written, 0 when not, -1 (255) with fewer
// than two arguments.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <string>

#include "VTXAudioHashing.h"

int main(int argc, char* argv[])
{
    // Nothing the libraries might report reaches a terminal or a log.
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
    return Veltrix::HashAudioFile(audio, record, information) ? 1 : 0;
}
