// The plug-in scan's probe program: describes one plug-in library (see
// RunPlugInProbe).

#include "VTXPlugInProbe.h"

int main(int argc, char** argv)
{
    Veltrix::RunPlugInProbe(argc, argv);
}
