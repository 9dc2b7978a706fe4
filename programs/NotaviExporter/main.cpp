#include "ExporterStart.h"

int main(int argc, char* argv[]) { return RunNotaviExporter(argc, argv); }
