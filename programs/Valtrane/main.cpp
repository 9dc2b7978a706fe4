#include "DictationConversion.h"

int main(int argc, char* argv[]) { return Veltrix::RunValtrane(argc, argv); }
