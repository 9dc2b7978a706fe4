/*
 * Registers the VTXRecordingControls resources so that their ":/" paths resolve.
 */
#include "VTXRecordingResources.h"

#include <QtGlobal>

void InitRecordingControlsResources()
{
    Q_INIT_RESOURCE(VTXRecordingControls);
}
