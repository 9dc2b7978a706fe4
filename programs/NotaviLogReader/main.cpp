/*
 * Starts the log reader with up to three arguments as log folder and device addresses, and runs
 * its window until the application quits.
 */
#include <QApplication>

#include "LogReaderApp.h"
#include "NotaviLogReader.h"
#include "VTXMessageBox.h"
#include "VTXThreadsEnd.h"

// NotaviLogReader [log folder] [KALX unit address] [backup recorder address]
int main(int argc, char* argv[])
{
    QString arguments[3];
    for (int i = 1; i < argc && i <= 3; ++i)
        arguments[i - 1] = QString::fromUtf8(argv[i]);

    SetLogReaderIdentity();
    int code = 0;
    {
        // The application and the window live in this block, so both are gone before EndProgram
        // gets the exit code.
        QApplication app(argc, argv);
        Veltrix::InstallMessageBoxes();
        SetUpLogReaderApplication(app);

        NotaviLogReader window;
        window.SetStartParameters(arguments[0], arguments[1], arguments[2]);
        window.show();
        code = app.exec();
    }
    return Veltrix::EndProgram(code);
}
