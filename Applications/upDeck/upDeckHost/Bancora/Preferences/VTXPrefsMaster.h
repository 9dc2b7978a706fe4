#pragma once

// The court recorder's master settings record that the preferences dialog
// shares with its pages.

#include <boost/shared_ptr.hpp>

#include "VTXSerializableClass.h"

class QString;
class QWidget;

namespace Veltrix {
class CVTXBancoraStateCfg;
}

// The record of the preferences dialog `parent`; a page made outside such a
// dialog gets a record of its own with the defaults.
boost::shared_ptr<Veltrix::CVTXBancoraStateCfg> PrefsMasterRecord(QWidget* parent);

// Loads the text in the bytes of an "Application Specific State" record over
// `master` (keys present overwrite, the others stay). False when `state` is
// no such record or holds nothing.
bool LoadMasterFromState(Veltrix::CVTXBancoraStateCfg& master, const Veltrix::CVTXSerializablePtr& state);

// The pages' folder chooser (folders only, links not resolved), asked through
// the one modal-dialog function. The chosen folder with native separators, or
// "" when nothing was chosen.
QString ChooseExistingFolder(QWidget* parent, const QString& title, const QString& start);
