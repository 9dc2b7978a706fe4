#pragma once

// The clerk describes a new hearing: case identifiers, optional text, author,
// the recording switches and transcription. OK composes the session name and
// hands over the whole session-properties record.

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "VTXCourtCfg.h"
#include "VTXHostController.h"

namespace Ui {
class dialogNewSession;
}

namespace Veltrix {

class CVTXBancoraStateCfg;

class CVTXBancoraNewSessionDlg : public QDialog {
    Q_OBJECT
public:
    CVTXBancoraNewSessionDlg(boost::shared_ptr<CVTXHostController> host, boost::shared_ptr<CVTXBancoraStateCfg> state,
                             QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraNewSessionDlg() override;

    // The record of the last accepted OK.
    const CVTXSessionPropertiesCfg& GetSessionProperties() const { return m_properties; }
    // Where the date and time of the name come from; the local clock by default.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

public slots:
    void accept() override;
    void onRejstrikEdited(const QString& text);

signals:
    void SessionNameSelectedNew(const CVTXSessionPropertiesCfg& properties);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::dialogNewSession> m_ui;
    boost::shared_ptr<CVTXHostController> m_host;
    QString m_roomName;
    CVTXSessionMacrosSetupCfg m_macros;
    CVTXSessionPropertiesCfg m_properties;
    std::function<QDateTime()> m_clock;
};

}  // namespace Veltrix

Q_DECLARE_METATYPE(Veltrix::CVTXSessionPropertiesCfg)
