// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace movaldo::storage {

namespace {

WriteOutcome failure(const QString& reason)
{
    return WriteOutcome{false, reason};
}

QString reasonFor(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("Accès en écriture refusé.");
    case QFileDevice::ResourceError:
        return QStringLiteral("Plus de place sur le disque.");
    case QFileDevice::OpenError:
        return QStringLiteral("Le fichier ne peut pas être créé dans ce dossier.");
    case QFileDevice::RenameError:
        return QStringLiteral("Le fichier ne peut pas être remplacé.");
    default:
        return QStringLiteral("Erreur d'écriture (disque plein ?).");
    }
}

} // namespace

WriteOutcome checkReplaceable(const QString& path)
{
    if (path.isEmpty())
        return failure(QStringLiteral("Aucun nom de fichier n'est donné."));
    const QFileInfo info(path);
    if (info.isDir())
        return failure(QStringLiteral("C'est un dossier."));
    const QDir folder = info.absoluteDir();
    if (!folder.exists())
        return failure(QStringLiteral("Le dossier « %1 » n'existe pas.")
                           .arg(QDir::toNativeSeparators(folder.path())));
    // A device or a pipe would be replaced by a plain file.
    if (info.exists() && !info.isFile())
        return failure(QStringLiteral("Ce n'est pas un fichier ordinaire."));
    if (info.exists()) {
        constexpr auto anyWrite =
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!(info.permissions() & anyWrite))
            return failure(QStringLiteral("Le fichier est en lecture seule."));
        if (!info.isWritable())
            return failure(QStringLiteral("Accès en écriture refusé."));
    }
    return WriteOutcome{true, QString()};
}

WriteOutcome writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    WriteOutcome check = checkReplaceable(path);
    if (!check.ok)
        return check;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(reasonFor(file.error()));
    // Small writes stay in the buffer until commit, and commit ignores a failed flush (a full
    // disk): it would put the short file in place. Flush here, where the failure is seen.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QFileDevice::FileError error = file.error();
        file.cancelWriting();
        return failure(reasonFor(error));
    }
    if (!file.commit())
        return failure(reasonFor(file.error()));
    return WriteOutcome{true, QString()};
}

} // namespace movaldo::storage
