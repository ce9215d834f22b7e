/*
 * Works out the name a save will write and whether files already there may be replaced. Each name
 * is sorted by a look at the disk as free, a folder, or taken; the taken ones go into one
 * question, which the caller's callback answers. Nothing is written or deleted here.
 */
#include "dialogs/savefilechoice.h"

#include <QDebug>
#include <QFileInfo>

QString SaveFileChoice::withSuffix(const QString& typed, const QString& suffix)
{
    if (typed.isEmpty() || typed.endsWith(suffix, Qt::CaseInsensitive))
        return typed;
    return typed + suffix;
}

bool SaveFileChoice::mayReplace(const QStringList& files, const Confirm& confirm, const FileLook::FaultHook& fault)
{
    QStringList existing;
    for (const QString& file : files) {
        // The name itself first: a link, even a dangling one, is taken.
        const FileLook look = FileLook::at(file, FileLook::Links::Keep, fault);
        if (look.absent())
            continue;
        if (look.present()) {
            // A link is looked at again through to its target, so a link to a folder is skipped
            // like the folder itself.
            const bool folder = look.isDirectory()
                || (look.isSymLink() && FileLook::at(file, FileLook::Links::Follow, fault).isDirectory());
            if (folder)
                continue;
        } else {
            qDebug().noquote().nospace() << "cannot look at [" << file << "]: " << look.reason()
                                         << "; asking as if it were taken";
        }
        existing.append(QFileInfo(file).fileName());
    }
    if (existing.isEmpty())
        return true;
    const QString text = existing.size() == 1
        ? tr("Файл %1 уже существует. Заменить его?").arg(existing.first())
        : tr("Файлы %1 уже существуют. Заменить их?").arg(existing.join(QStringLiteral(", ")));
    // An empty callback counts as a No.
    if (confirm && confirm(text))
        return true;
    qDebug().noquote().nospace() << "not replacing the existing file(s) "
                                 << existing.join(QStringLiteral(", "));
    return false;
}
