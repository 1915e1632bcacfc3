// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's translations.
#include "app/qtfrench.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace movaldo::app {

bool installQtFrench(QCoreApplication& application)
{
    // Whatever the system's language: the whole window is French.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setParent(&application);
    return application.installTranslator(translator.release());
}

} // namespace movaldo::app
