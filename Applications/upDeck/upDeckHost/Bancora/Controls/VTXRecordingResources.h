#pragma once

// Registers the images of the recording controls (":/Bancora/Bitmaps/Bancora/"),
// which a static library does not do by itself. Repeated calls do no harm.
void InitRecordingControlsResources();
