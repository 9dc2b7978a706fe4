#pragma once

// The transcription window: the state of the session's projects at the
// speech-to-text service, the live transcript with a heading per speaker
// change, the final transcripts and a button to the service's web editor.
// Everything arrives from the main window, on the GUI thread. Texts from the
// service are shown as text, never as markup.

#include <QDialog>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class BeeyTranscriptionTextWindow;
}

namespace Veltrix {
class CVTXAudioStreamerCommunicationMsg;
}

class CVTXBeeyTranscriptionTextWindow : public QDialog {
    Q_OBJECT
public:
    explicit CVTXBeeyTranscriptionTextWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBeeyTranscriptionTextWindow() override;

    void ClearContent();
    // 1 project, 2 upload socket, 3 transcript socket; 0.0 exactly is all right.
    void SetStatusIndication(unsigned int parameterId, double value);
    void UpdateProjectStatus(std::vector<std::string> projectIds, std::string serverAddress, std::string serverPort);
    void ProcessMessage(Veltrix::CVTXAudioStreamerCommunicationMsg& message);

    Ui::BeeyTranscriptionTextWindow* Form() const { return m_ui.get(); }

public slots:
    void onOpenProjectOnWeb();
    void onMoreInfo(bool checked);

private:
    void SetTranscriptionStatus(const char* text);
    void SetUploadStatus(const char* text);
    void AppendLiveText(const std::string& text);
    void ShowFinalTranscript(const std::string& document, const std::string& projectId);

    std::unique_ptr<Ui::BeeyTranscriptionTextWindow> m_ui;
    std::string m_serverAddress;
    std::string m_serverPort;
    std::string m_currentProjectId;
    std::vector<std::string> m_channelNames;
    std::string m_pendingSpeaker;
    std::string m_lastSpeaker;
    bool m_speakerChanged = false;
    std::map<std::string, std::string> m_transcripts;
    std::vector<std::string> m_projectIds;
};
