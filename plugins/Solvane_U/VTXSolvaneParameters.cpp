/*
 * Builds the table of the player's thirteen parameters: the transport list, three times, the
 * speed, and one level meter for each of eight output channels.
 */
#include "VTXSolvaneParameters.h"

namespace Veltrix {

VTXParameterTable BuildSolvaneParameters()
{
    // Steps are single-precision values held as doubles.
    const double timeStep = static_cast<double>(0.001f);
    const double meterStep = static_cast<double>(0.1f);
    VTXParameterTable table;
    // The transport's three list entries stand for 0, 1 and 2, matching VTXSolvaneTransport, and
    // it starts at Stopped.
    InsertParameter(table, CVTXPluginParameter(kSolvaneTransport, "Transport", {"Stopped", "Paused", "Playing"}, 0, 2, 1,
                                               0, kCurveList, false, 1, true));
    InsertParameter(table, CVTXPluginParameter(kSolvaneDuration, "Duration", "s", 0, kSolvaneMaxSeconds, timeStep, 0,
                                               kCurveLinear, true, 2, true));
    InsertParameter(table, CVTXPluginParameter(kSolvaneElapsedTime, "Elapsed Time", "s", 0, kSolvaneMaxSeconds,
                                               timeStep, 0, kCurveLinear, false, 2, true));
    InsertParameter(table, CVTXPluginParameter(kSolvaneRemainingTime, "Remaining Time", "s", 0, kSolvaneMaxSeconds,
                                               timeStep, 0, kCurveLinear, false, 2, true));
    // Unit 4 is not among the declared units.
    InsertParameter(table,
                    CVTXPluginParameter(kSolvaneSpeed, "Speed", "%", 50, 150, 1, 100, kCurveInteger, false, 4, true));
    // Each meter covers -120 to 120 dB and starts at -120; their ids run from 5 to 12.
    for (int c = 0; c < kSolvaneLevelMeters; ++c)
        InsertParameter(table, CVTXPluginParameter(kSolvaneFirstLevelMeter + c, "Level Meter #0", "dB", -120, 120,
                                                   meterStep, -120, kCurveLinear, true, 3, true));
    return table;
}

}  // namespace Veltrix
