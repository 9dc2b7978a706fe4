#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class markerEditDlg;
}

namespace Veltrix {

// The dialog in which the clerk enters a new marker: its name and its place on
// the track. It only checks the time against the track length; the marker list
// inserts the marker it reports.
class CVTXBancoraMarkerEditDlg : public QDialog {
    Q_OBJECT

public:
    explicit CVTXBancoraMarkerEditDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraMarkerEditDlg() override;

signals:
    // Time in milliseconds; 0 stands for the current track time.
    void MarkerAdded(const QString& name, double time);

public slots:
    void accept() override;
    void ClearMarkerName();
    void SetTrackDuration(double seconds);
    void SetCurrentTrackPosition(double seconds);
    void SetExistingMarkerNames(const QStringList& names);
    void SetPlayTrackDuration(double seconds);
    void SetReadOnlyAndAllowedEditing(bool readOnly, bool allowed);
    void onDictStartClicked(bool checked);
    void onDictEndClicked(bool checked);

protected:
    void showEvent(QShowEvent* event) override;

private:
    double TimeLimit() const;

    Ui::markerEditDlg* ui;
    double m_currentPosition = 0.0;
    double m_trackDuration = 0.0;
    double m_playTrackDuration = 0.0;
    QStringList m_existingNames;
    bool m_readOnly = false;
    bool m_editingAllowed = false;
};

}  // namespace Veltrix
