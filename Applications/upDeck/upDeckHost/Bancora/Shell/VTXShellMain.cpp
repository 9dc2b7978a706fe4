#include "VTXShellMain.h"

#include <QStringList>

#include "Engine/VTXApplicationConnection.h"
#include "VTXBancoraMainWnd.h"
#include "VTXQtApplicationBancora.h"

namespace Veltrix {

int RunNotaviKALX(int argc, char** argv)
{
    QStringList files;
    CVTXQtApplicationBancora app(argc, argv);
    if (app.isRunning())
        return 0;
    int result = 0;
    {
        CVTXApplicationConnection engine;
        engine.AddConnection(&app);
        app.Connect(QCoreApplication::applicationFilePath().toStdString(), engine.GetApplicationConfig());
        app.GetMainWindow()->ChangeLanguage(QLocale::Czech);
        app.AddConnection(&engine);
        engine.Connect(QCoreApplication::applicationFilePath().toStdString(), nullptr);
        app.LoadApplicationCfg();
        app.SetCommandLineFiles(files);
        result = app.exec();
    }
    return result;
}

}  // namespace Veltrix
