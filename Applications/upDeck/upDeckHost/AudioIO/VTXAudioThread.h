#pragma once

// Setting up the thread that runs the driver's buffer callbacks.

namespace Veltrix {

struct SVTXAudioThreadSetup {
    int processors = 1;
    bool pinned = false;  // restricted to one processor
    bool raised = false;  // real-time priority, ours or already there
    int error = 0;        // errno of the first refusal, 0 when none
};

// Pins the calling thread to the first processor it may run on and gives it
// real-time priority unless it has that already. A refusal (no real-time
// rights, a restricted processor set) leaves the thread as it was and is
// returned, not reported: this runs on the audio thread.
SVTXAudioThreadSetup VTXPrepareAudioThread();

using VTXAudioThreadPreparation = SVTXAudioThreadSetup (*)();

}  // namespace Veltrix
