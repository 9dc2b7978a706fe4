/*
 * Runs the exporter and returns its result through Veltrix::EndProgram as the exit code.
 */
#include "ExporterStart.h"
#include "VTXThreadsEnd.h"

int main(int argc, char* argv[]) { return Veltrix::EndProgram(RunNotaviExporter(argc, argv)); }
