#pragma once

// The main program's entry: command line, installer mode, single instance,
// start-up resources, the engine, the event loop and the shutdown order.

namespace Veltrix {

// Everything main() does; returns the program's exit code.
int RunNotaviKALX(int argc, char** argv);

}  // namespace Veltrix
