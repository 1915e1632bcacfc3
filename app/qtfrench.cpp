// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's translations, and the few texts of its file dialog that they leave in English.
#include "app/qtfrench.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace movaldo::app {

namespace {

// Searched before Qt's own (the translator installed last is asked first); anything it does
// not know goes on to them.
class MissingFrench : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        // The type column of the file dialog.
        static const struct {
            const char* source;
            const char* french;
        } kTexts[] = {{"Folder", "Dossier"}, {"File Folder", "Dossier"}, {"Shortcut", "Raccourci"},
                      {"Alias", "Alias"},    {"Drive", "Lecteur"},       {"File", "Fichier"},
                      {"Unknown", "Inconnu"}};
        for (const auto& text : kTexts) {
            if (qstrcmp(sourceText, text.source) == 0)
                return QString::fromUtf8(text.french);
        }
        return QString();
    }

    bool isEmpty() const override { return false; }
};

} // namespace

bool installQtFrench(QCoreApplication& application)
{
    // Whatever the system's language: the whole window is French.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setParent(&application);
    if (!application.installTranslator(translator.release()))
        return false;
    return application.installTranslator(new MissingFrench(&application));
}

} // namespace movaldo::app
