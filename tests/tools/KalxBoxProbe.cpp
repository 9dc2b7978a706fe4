// Shows an error box and a Yes/No question through the one box function and
// prints the answer to the question: "answer: Yes", "answer: No" or another.
#include <QApplication>

#include <cstdio>

#include "VTXMessageBox.h"

// Qt's offscreen platform keeps its screen to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Veltrix::InstallMessageBoxes();
    Veltrix::ShowModalBox(nullptr, QMessageBox::Critical, QString::fromUtf8("Nepodporovaný formát souboru"),
                          QString::fromUtf8("Aplikaci Notavi KALX se nepodařilo tento soubor otevřít..."));
    const auto answer = Veltrix::ShowModalBox(nullptr, QMessageBox::Question, QStringLiteral("Notavi KALX"),
                                              QStringLiteral("Do you really want to stop the recording?"),
                                              QMessageBox::Yes | QMessageBox::No);
    std::printf("answer: %s\n", answer == QMessageBox::Yes ? "Yes" : answer == QMessageBox::No ? "No" : "other");
    return 0;
}
