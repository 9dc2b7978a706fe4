// The log reader on a large court log: loading every entry file and listing
// it in the window's table, beside the floor of reading the same files with
// `find <logs> -type f -exec cat {} +`; the ratio is ours over the floor.
// Files are read once first, so both come from the page cache; best of three.
// Usage: logreader_bench [entries, default 10000] [folder, default a temporary one]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include "BenchTiming.h"
#include "BenchFolder.h"
#include "HashAndLogConfigs/VTXLogDescription.h"
#include "LogReaderApp.h"
#include "NotaviLogReader.h"
#include "VTXDictionary.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;
namespace {

bool WriteLog(const BenchFolder& folder, int count)
{
    const char* names[] = {"Recording started", "Control connection - Lost", "KALX - Jack stream restart",
                           "Místo na disku", "Marker added"};
    for (int i = 0; i < count; ++i) {
        CVTXLogDescription entry(2);
        entry.logName = names[i % 5];
        entry.logTime = "2024-05-01-10-00-" + std::to_string(i % 60);
        entry.level1Text = "Session " + std::to_string(i);
        entry.level2Text = "Channel " + std::to_string(i % 12);
        entry.roomName = "Room 3";
        entry.appVersion = "4.0.0";
        entry.internalAppLog = (i % 3 == 0);
        if (entry.getDictionary()->SaveToFile(folder.file("log-" + std::to_string(i) + ".plist")) != 0)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    BenchFolder folder(argc > 2 ? argv[2] : nullptr, "kalx-logreader-bench");
    if (!folder.ok() || count <= 0 || !WriteLog(folder, count))
        return 1;
    const std::string logs = folder.file("").substr(0, folder.file("").size() - 1);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SetLogReaderIdentity();
    QApplication app(argc, argv);
    SetUpLogReaderApplication(app);
    NotaviLogReader window;
    QTableWidget* table = window.findChild<QTableWidget*>("tableWidget");

    const std::vector<std::string> floorCommand = {"-c", "find \"$1\" -type f -exec cat {} + > /dev/null", "sh",
                                                   logs};
    std::string ignored;
    RunAndCapture("sh", floorCommand, 600000, ignored);  // into the page cache

    double ours = 1e300, floor = 1e300;
    bool ok = true;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        window.SetStartParameters(QString::fromStdString(logs), QString(), QString());
        // Sleeps until the load's end is posted: a polling loop here would take
        // processor time from the loading thread.
        while (window.IsLoading() || !window.isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ours = std::min(ours, Seconds(start));
        ok = ok && table->rowCount() == count;
        start = Clock::now();
        RunAndCapture("sh", floorCommand, 600000, ignored);
        floor = std::min(floor, Seconds(start));
    }

    std::printf("load and list  %7d entries  %8.3f s  %9.0f entries/s%s\n", count, ours, count / ours,
                ok ? "" : "  (rows missing)");
    std::printf("find + cat     %7d files    %8.3f s  %9.0f files/s\n", count, floor, count / floor);
    std::printf("ratio (our time / floor time)          %8.2f\n", ours / floor);
    return ok ? 0 : 1;
}
