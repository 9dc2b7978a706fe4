#pragma once

// The main program's entry: command line, installer mode, single instance,
// start-up resources, the engine, the event loop and the shutdown order.

// Registers the shell's images and style sheet; a static library does not do it by itself.
void InitShellResources();

namespace Veltrix {

// Everything main() does; returns the program's exit code.
int RunNotaviKALX(int argc, char** argv);

}  // namespace Veltrix
