#pragma once

// The main program's entry: command line, installer mode, single instance,
// start-up resources, the engine, the event loop and the shutdown order.

// Registers the shell's images and style sheet; a static library does not do it by itself.
void InitShellResources();

class QLocale;
class QSplashScreen;
class QTranslator;

namespace Veltrix {

// Everything main() does; returns the program's exit code.
int RunNotaviKALX(int argc, char** argv);

// Loads Qt's own texts (the standard buttons' "Yes", "No", ...) for `locale`
// into `translator`: from Qt's translations folder, else from the program's
// folder followed by "/cs". False when neither holds them.
bool LoadQtTranslation(QTranslator& translator, const QLocale& locale);

// Closes `splash` as a main window (QMainWindow) shows, before that window
// reaches the screen; at once when one is shown already. Other windows (boxes,
// dialogs) leave it up.
void FinishSplashOnMainWindow(QSplashScreen& splash);

}  // namespace Veltrix
