#pragma once

// The GUI-side modules that follow an offline render to its end: the track
// player leaving its playing state ends the offline processor's loop, the
// exporters are then told to finish their files, and the stereo exporter's
// report decides the render's result.

#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

class NotaviExporter;

namespace Veltrix {

class CVTXBancoraExportDlg;
class CVTXOfflineProcessorCfg;

// Reports of the offline processor: block counts, loop end, render end.
class CVTXexporterGUIOfflineProcessorListener : public CVTXModule {
public:
    CVTXexporterGUIOfflineProcessorListener(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                            const std::string& connectionName, CVTXBancoraExportDlg* dialog,
                                            NotaviExporter* window);
    ~CVTXexporterGUIOfflineProcessorListener() override;

    int Initialize(CVTXSerializablePtr config) override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int ApplyConfig(CVTXSerializablePtr config) override;

    bool IsLoopEnded() const { return m_loopEnded; }

private:
    CVTXBancoraExportDlg* m_dialog;
    boost::shared_ptr<CVTXOfflineProcessorCfg> m_processorCfg;
    NotaviExporter* m_window;
    bool m_loopEnded = false;
};

// The track player's state: the render runs while it plays.
class CVTXexporterGUITPListener : public CVTXModule {
public:
    CVTXexporterGUITPListener(boost::shared_ptr<IVTXController> controller, const std::string& name,
                              const std::string& connectionName);
    ~CVTXexporterGUITPListener() override;

    int Initialize(CVTXSerializablePtr config) override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
};

// An exporter's reports of finished files and of writing errors; `chainContent`
// says which exporter (3 stereo, 2 four-track).
class CVTXexporterGUIExporterFxListener : public CVTXModule {
public:
    CVTXexporterGUIExporterFxListener(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                      const std::string& connectionName, NotaviExporter* window,
                                      int chainContent = 3);
    ~CVTXexporterGUIExporterFxListener() override;

    int Initialize(CVTXSerializablePtr config) override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int ApplyConfig(CVTXSerializablePtr config) override;

private:
    NotaviExporter* m_window;
    int m_chainContent;
};

}  // namespace Veltrix
