#pragma once

// The function-key map file of the machine-wide profile folder and whether it
// is switched on ("FxMapping.plist") or off (the same name + ".disabled").

#include <QString>

#include <boost/shared_ptr.hpp>

namespace Veltrix {
class CVTXFXkeyMappingCfg;
}

class FxMappingHolder {
public:
    FxMappingHolder();

    // Reads the map of `folder`; true when a valid map is now loaded.
    bool Load(const QString& folder);
    // Moves the file to its switched-on or switched-off name (a new map comes
    // from the template beside the program); true on success or when nothing had to change.
    bool SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled; }
    bool IsLoaded() const { return m_loaded; }
    // The map file exists but cannot be read.
    bool IsMapInvalid() const { return m_invalid; }
    QString GetFolder() const { return m_folder; }
    const Veltrix::CVTXFXkeyMappingCfg& Mapping() const { return *m_mapping; }

    // Where the template is looked for; the program's folder unless set.
    void SetTemplateFolder(const QString& folder) { m_templateFolder = folder; }

private:
    QString ActivePath() const;

    bool m_enabled = false;
    bool m_loaded = false;
    bool m_invalid = false;
    boost::shared_ptr<Veltrix::CVTXFXkeyMappingCfg> m_mapping;
    QString m_folder;
    QString m_templateFolder;
};
