// Runs the exporter program's start with its command line and reports each
// pass: in export mode the first pass asks for a restart and the second one
// closes its window; in burn-only mode the one pass closes its window.
// Prints "pass <n> at <ms> title <title> driver <current driver>".
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

#include "ExporterStart.h"
#include "NotaviExporter.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXConfigAddress.h"
#include "VTXHostController.h"
#include "VTXThreadsEnd.h"

// Qt's offscreen platform keeps its screen to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    sExporterRunHooks hooks;
    hooks.onPassReady = [&clock](NotaviExporter& window, int pass) {
        std::string driver = "-";
        if (const auto controller = window.GUIController())
            if (const auto asio = boost::dynamic_pointer_cast<Veltrix::CVTXASIOCfg>(
                    controller->GetConfig(Veltrix::kASIOHostAddress)))
                driver = asio->currentDriverName;
        std::printf("pass %d at %lld title %s driver %s\n", pass, static_cast<long long>(clock.elapsed()),
                    window.windowTitle().toUtf8().constData(), driver.c_str());
        std::fflush(stdout);
        if (pass == 0 && window.GUIController())
            QTimer::singleShot(0, &window, &NotaviExporter::OnRestartExport);
        else
            QTimer::singleShot(0, &window, &QWidget::close);
    };
    return Veltrix::EndProgram(RunNotaviExporter(argc, argv, hooks));
}
