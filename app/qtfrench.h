// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in French (standard buttons, the file dialog), from Qt's translations.
#pragma once

class QCoreApplication;

namespace movaldo::app {

// Loads Qt's French translations into `application`, and French for the few texts of the file
// dialog that they lack ("Folder"); false when they are not installed (the standard dialogs
// then speak English).
bool installQtFrench(QCoreApplication& application);

} // namespace movaldo::app
