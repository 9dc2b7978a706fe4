#pragma once

// The hash record of a recording: a plist file beside the audio file with its
// name, modification time and SHA-256 digest. The main program, the exporter
// program and the hasher may write the same record at once; a lock file beside
// the record keeps them apart.

#include <QString>

#include <string>

namespace Veltrix {

// Writes the hash record of the audio file. An empty record path means the
// audio file's folder, its name up to the last dot and ".xml". The recording
// information is the one-line plist text of the session part, or empty; text
// that is not a plist dict writes nothing: a record is written whole or not
// at all. Waits until the recorder has closed the audio file (at most a
// minute) and for another record writer's lock (at most 10 minutes). True when the record was written; a failure
// leaves an earlier record as it was.
bool HashAudioFile(const QString& audioPath, const QString& recordPath, const std::string& recordingInformation);

// True when the text is empty or a plist dict (the session part's form).
bool RecordingInformationReadable(const std::string& recordingInformation);

// Tests shorten the longest wait for another writer's lock; 0 restores 10 minutes.
void SetHashLockWaitLimitSeconds(int seconds);

}  // namespace Veltrix
