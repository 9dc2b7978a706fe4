#pragma once

// The program's application-wide setup, shared by its start and its tests.

class QApplication;

// Organisation and application name and version (before the application object exists).
void SetLogReaderIdentity();
// The Czech translations (the program's, then Qt's own) and the style sheet.
void SetUpLogReaderApplication(QApplication& app);
