/*
 * Runs Valtrane with the command-line arguments and returns what EndProgram makes of its result.
 */
#include "DictationConversion.h"
#include "VTXThreadsEnd.h"

int main(int argc, char* argv[]) { return Veltrix::EndProgram(Veltrix::RunValtrane(argc, argv)); }
