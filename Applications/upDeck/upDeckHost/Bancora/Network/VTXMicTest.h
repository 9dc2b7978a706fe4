#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Veltrix {

// The unit's microphone test result (a JSON object) as a detail text for the
// court log and a one-line verdict. With `excuseListedNames`, failed
// microphones whose names contain a line of "MicTestNoErr.txt" (the profile
// folder's copy) do not fail the test. A result that cannot be read fails it.
QString EvaluateMicTest(const QByteArray& payload, bool excuseListedNames, QString& verdict);

// Replaces `names` with the lines of "MicTestNoErr.txt" in `folder`, empty
// lines included; copies the program folder's file there first when the
// folder has none. An empty or missing folder, or a file that cannot be read,
// leaves `names` as it was.
void LoadMicTestNoErrorNames(QStringList& names, const QString& folder);

}  // namespace Veltrix
