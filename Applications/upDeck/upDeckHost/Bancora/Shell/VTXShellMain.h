#pragma once

// The main program's entry: command line, installer mode, single instance,
// start-up resources, the engine, the event loop and the shutdown order.

// Registers the shell's images and style sheet; a static library does not do it by itself.
void InitShellResources();

class QLocale;
class QSplashScreen;
class QTranslator;
class QWidget;

namespace Veltrix {

// Everything main() does; returns the program's exit code.
int RunNotaviKALX(int argc, char** argv);

// Loads Qt's own texts (the standard buttons' "Yes", "No", ...) for `locale`
// into `translator`: from Qt's translations folder, else from the program's
// folder followed by "/cs". False when neither holds them.
bool LoadQtTranslation(QTranslator& translator, const QLocale& locale);

// Closes `splash` as soon as `window` is shown, whatever the window shows
// first (the quick start dialog waits for the clerk).
void FinishSplashOnShow(QSplashScreen& splash, QWidget& window);

}  // namespace Veltrix
