#pragma once

#include <QPointer>
#include <QSignalMapper>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXHostController.h"

class QListWidgetItem;
class QSpacerItem;

namespace Ui {
class markersControlWdg;
}

namespace Veltrix {

class CVTXAudioMarkerCfg;
class CVTXAudioMarkersCfg;
class CVTXAudioTrackCfg;
class CVTXBancoraMarkerEditDlg;

// Offered by the module registered under the whole-configuration address (the
// main window): a fresh exporter record, which carries the current markers.
class IVTXMarkersExporterSource {
public:
    virtual CVTXSerializablePtr CreateMarkersExporterCfg() = 0;

protected:
    ~IVTXMarkersExporterSource() = default;
};

// The marker table. A double click below the last row asks for a new marker.
class CVTXTableView : public QTableWidget {
    Q_OBJECT

public:
    explicit CVTXTableView(QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The markers of the current track: a table of number, time and name, with
// insert, rename, delete and stepping. Every local change goes to the track
// player as the whole track record; the table is rebuilt when the player
// reports its track back.
class CVTXBancoraMarkersControlWdg : public QWidget {
    Q_OBJECT

public:
    CVTXBancoraMarkersControlWdg(boost::shared_ptr<IVTXController> controller, QWidget* parent = nullptr,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraMarkersControlWdg() override;

    // Adopts a copy of the track (the engine may still hold the record it
    // reported) and rebuilds the table from it.
    void RefreshMarkerTable(boost::shared_ptr<CVTXAudioTrackCfg> track);
    void RequestPlayerTrack();
    boost::shared_ptr<CVTXAudioMarkersCfg> GetMarkers() const;
    void LoadSwapMarkersSetting();
    void UpdateNavigationTooltips(bool navigation);

    CVTXTableView* GetTable() const { return m_table; }
    CVTXBancoraMarkerEditDlg* GetEditDialog() const { return m_dialog; }

signals:
    void GuiAreaChanged(int area);
    void NoSessionOpen();
    void IsExporting();
    void MarkerListChanged(QStringList markers);
    void MarkerSelected(QString marker);
    void TrackTimeSet(QString time);
    void MarkersUpdatedInExportedSession();
    void InsertDictationMacroThruMainWnd(int start);

public slots:
    void ProcessValueChange(int controlId, double value);
    void ProcessValueChange(int controlId);
    void ShowMarkerEditDialog();
    void AddMarker(const QString& name, double time, bool locked);
    void AddMarker(const QString& name, double time);
    void SetTPParameter(int index, double value);
    void SetTRParameter(int index, double value);
    void ActivateMarker(QTableWidgetItem* item);
    void UpdateMarker(QTableWidgetItem* item);
    void ClearMarkers();
    void SessionOpen(bool open);
    void SetIsExporting(bool exporting);
    void SetReadOnlyMode(bool readOnly, bool allowed);
    void SetReadOnlyMode(bool readOnly);
    void ClickOnNextButton();
    void ClickOnPreviousButton();
    void HandleContextMenu(const QPoint& pos);
    void HandleEditMarkerNameAction();
    void HandleDeleteMarkerAction();
    void HandleSetMarkerAsDictStart();
    void HandleSetMarkerAsDictEnd();
    void SetTrackDuration(double seconds);
    void HandleHeaderClick(int column);
    void ActivateMarker(QListWidgetItem* item);
    void SelectMarker(QListWidgetItem* item);
    void HandleSelectionChange();
    void ChangeLanguage(int language);
    void nextMarker();
    void previousMarker();
    void setZoomFactor(float factor);
    void setZoomFactor();
    void scrollToLatestMarker();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double CurrentTrackTime() const;
    bool NameEditable(const boost::shared_ptr<CVTXAudioMarkerCfg>& marker) const;
    bool EditingRefused() const { return m_readOnly && !m_editingAllowed; }
    void SortMarkersByTime();
    void RenumberMarkers();
    void SendTrackToPlayer();
    void SendToSlot(IVTXMessagePtr configMessage, long long content);
    void ChangesDone();
    // True when the press is refused and swallowed.
    bool DeleteSelectedMarker(bool byKey);
    QTableWidgetItem* SelectedItem(int column) const;
    QString ListText(int row) const;
    void SelectRowByListText(const QString& text, bool activate);
    void StepNext();
    void StepPrevious();
    void RenameSelected(const QString& name);
    void SetNavigationTooltips();

    Ui::markersControlWdg* ui;
    boost::shared_ptr<IVTXController> m_controller;
    QSignalMapper* m_signalMapper;
    boost::shared_ptr<CVTXAudioTrackCfg> m_track;
    QPointer<CVTXBancoraMarkerEditDlg> m_dialog;
    int m_currentMarkerId = -1;
    std::string m_senderId = "Markers Control Widget";
    bool m_sessionOpen = false;
    bool m_tableReady = true;
    double m_trackDuration = 0.0;
    CVTXTableView* m_table;
    // Below the table: what is left of its room under the last whole row.
    QSpacerItem* m_rowsRest = nullptr;
    // The rows' one height: the tallest row's content, or the room when less.
    void FitWholeRows();
    int m_naturalRow = 0;
    bool m_exporting = false;
    double m_playPosition = 0.0;
    float m_recordState = 0.0f;
    double m_recordedTime = 0.0;
    bool m_readOnly = false;
    bool m_editingAllowed = false;
    bool m_navigation = true;
    bool m_swapMarkers = false;
    float m_zoomFactor = 1.0f;
    int m_latestMarkerRow = 0;
};

}  // namespace Veltrix
