/*
 * Holds the function-key map read from one folder and switches its file between the active name
 * and the ".disabled" name. Load remembers the folder and reads into a fresh object, adopting it
 * only when it reads and validates, so a bad file never replaces the default or earlier mapping.
 * SetEnabled renames within the remembered folder, so Load must have set that folder first.
 */
#include "FxMappingHolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <boost/make_shared.hpp>

#include "VTXDictionary.h"
#include "VTXFXkeyMappingCfg.h"

using namespace Veltrix;

// A default map from the start, so Mapping() can be dereferenced before any Load.
FxMappingHolder::FxMappingHolder() : m_mapping(boost::make_shared<CVTXFXkeyMappingCfg>()) {}

QString FxMappingHolder::ActivePath() const { return QDir(m_folder).filePath(kFXMappingFileName); }

bool FxMappingHolder::Load(const QString& folder)
{
    m_folder = folder;
    const QString path = ActivePath();
    if (!QFile::exists(path))
        return false;
    auto mapping = boost::make_shared<CVTXFXkeyMappingCfg>();
    mapping->setDefaults();
    mapping->description.clear();
    int consumed = 0;
    // A non-zero return is a read failure; it flags the map invalid and leaves m_loaded and
    // m_enabled as they were.
    if (mapping->getDictionary()->ReadFromFile(QDir::toNativeSeparators(path).toStdString(), consumed) != 0) {
        m_invalid = true;
        return false;
    }
    // A readable map that breaks the rules is ignored without a word.
    if (!IsValidFXkeyMapping(*mapping))
        return false;
    m_mapping = mapping;
    m_loaded = true;
    m_enabled = true;
    return true;
}

bool FxMappingHolder::SetEnabled(bool on)
{
    if (on == m_enabled)
        return true;
    const QString active = ActivePath();
    const QString disabled = active + ".disabled";
    if (!on) {
        if (!QFile::exists(active))
            return false;
        // QFile::rename does not overwrite, so an existing ".disabled" file makes switching off
        // fail.
        if (!QFile::rename(active, disabled))
            return false;
        m_enabled = false;
        return true;
    }
    bool done = false;
    // A switched-off map is restored in preference to a fresh template copy. QFile::copy also
    // refuses to overwrite, and the map in memory is not reread here.
    if (QFile::exists(disabled)) {
        done = QFile::rename(disabled, active);
    } else {
        const QString from = m_templateFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_templateFolder;
        done = QFile::copy(QDir(from).filePath(kFXMappingTemplateFileName), active);
    }
    if (done)
        m_enabled = true;
    return done;
}
