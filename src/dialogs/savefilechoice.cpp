#include "dialogs/savefilechoice.h"

#include <QDebug>
#include <QFileInfo>

QString SaveFileChoice::withSuffix(const QString& typed, const QString& suffix)
{
    if (typed.isEmpty() || typed.endsWith(suffix, Qt::CaseInsensitive))
        return typed;
    return typed + suffix;
}

bool SaveFileChoice::mayReplace(const QStringList& files, const Confirm& confirm)
{
    QStringList existing;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if ((info.exists() || info.isSymLink()) && !info.isDir())
            existing.append(info.fileName());
    }
    if (existing.isEmpty())
        return true;
    const QString text = existing.size() == 1
        ? tr("Файл %1 уже существует. Заменить его?").arg(existing.first())
        : tr("Файлы %1 уже существуют. Заменить их?").arg(existing.join(QStringLiteral(", ")));
    if (confirm && confirm(text))
        return true;
    qDebug().noquote().nospace() << "not replacing the existing file(s) "
                                 << existing.join(QStringLiteral(", "));
    return false;
}
