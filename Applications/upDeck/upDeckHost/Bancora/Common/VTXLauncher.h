#pragma once

// Starting other programs and opening files or addresses from GUI code.
//
//   StartProgram(ProgramBesideSelf("NotaviExporter"), {QStringLiteral("burnOnly"), folder});
//   OpenUrl(QUrl::fromLocalFile(ProgramBesideSelf("LGPL v 3.html")));
//
// Programs find each other beside their own binary. A program starts detached
// with an argument list (no shell ever sees the arguments); the result says
// whether it started. Starts go through the platform process layer, so a test
// replaces them with Platform::SetProcessRunner (tests/support/GuiFixtures.h:
// CLauncherRecorder); addresses with SetUrlOpener (CUrlOpenerRecorder).

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace Veltrix {

// "<folder of this program's binary>/name".
QString ProgramBesideSelf(const QString& name);

// True when the program was started.
bool StartProgram(const QString& program, const QStringList& arguments);
// Runs the program and waits for it: its exit status, -1 when it could not
// start or did not exit normally.
int RunProgramAndWait(const QString& program, const QStringList& arguments);

// Opens a file or an address with the desktop's preferred application; true
// when that was started.
bool OpenUrl(const QUrl& url);
// Replaces how addresses are opened (tests); an empty opener restores the real one.
void SetUrlOpener(std::function<bool(const QUrl&)> opener);

}  // namespace Veltrix
