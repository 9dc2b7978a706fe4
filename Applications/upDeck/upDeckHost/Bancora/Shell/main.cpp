/*
 * Runs the program and passes its result through EndProgram, whose answer becomes the exit status.
 */
#include "VTXShellMain.h"
#include "VTXThreadsEnd.h"

int main(int argc, char** argv) { return Veltrix::EndProgram(Veltrix::RunNotaviKALX(argc, argv)); }
