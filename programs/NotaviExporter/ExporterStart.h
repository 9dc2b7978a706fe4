#pragma once

// The exporter program's start: command line, refusals, the offline audio
// driver and the passes of the application (a pass ends with the restart
// code to begin again with a new application, window and engine).
//
//   NotaviExporter <export task file>      export mode
//   NotaviExporter burnOnly <burn job>     burn-only mode (the job as one-line plist text)

#include <functional>

class NotaviExporter;

// Makes the program's one audio driver, "Dummy", the only one installed:
// server-less, at the given rate (44100 or 48000 Hz) and accepting the other,
// 8192 frames, clocked by whoever renders.
void InstallOfflineAudioDriver(double sampleRate = 44100.0);

struct sExporterRunHooks {
    // Wait before each engine is built (milliseconds).
    int engineDelayMs = 2000;
    // Called when a pass's window is ready, before its event loop runs.
    std::function<void(NotaviExporter& window, int pass)> onPassReady;
};

// The whole program; the result is the process's exit code: 1 after a
// refused start, otherwise the event loop's result.
int RunNotaviExporter(int argc, char** argv, const sExporterRunHooks& hooks = sExporterRunHooks());
