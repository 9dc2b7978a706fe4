#include "VTXShellMain.h"

int main(int argc, char** argv) { return Veltrix::RunNotaviKALX(argc, argv); }
