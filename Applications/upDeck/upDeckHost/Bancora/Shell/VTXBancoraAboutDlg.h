#pragma once

// The program's About box: product, version and build date, the maker, the
// libraries used under the GNU LGPL and links to the licence texts installed
// beside the program.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class aboutDlg;
}

namespace Veltrix {

class CVTXBancoraAboutDlg : public QDialog {
    Q_OBJECT
public:
    // `programPath`: the program file, whose modification date is the build date shown.
    CVTXBancoraAboutDlg(QWidget* parent, const QString& programPath, Qt::WindowFlags flags);
    ~CVTXBancoraAboutDlg() override;

    // "Notavi KALX, Version: 4.0.0" with four blanks and the file's date in the system's long format.
    static QString VersionLine(const QString& programPath);
    Ui::aboutDlg* Form() const { return m_ui.get(); }

public slots:
    // The links' own targets are placeholders: the licence files beside the program are opened.
    void OnlinkActivatedLGPL2(QString link);
    void OnlinkActivatedLGPL3(QString link);

private:
    std::unique_ptr<Ui::aboutDlg> m_ui;
};

}  // namespace Veltrix
