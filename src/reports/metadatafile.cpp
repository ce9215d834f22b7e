#include "reports/metadatafile.h"

#include "files/cardiofile.h"

#include <QDebug>
#include <QFileInfo>

int MetaDataFile::load(const QString& path, cardioFile& file)
{
    return file.loadFromFile(path.toUtf8().toStdString());
}

bool MetaDataFile::merge(const QString& path, const std::function<void(cardioFile&)>& write, const char* who)
{
    cardioFile file;
    const QFileInfo info(path);
    if (info.exists() && info.size() > 0) {
        const int result = load(path, file);
        if (result != 0) {
            qDebug() << who << "refuses to rewrite an unreadable record file" << path << result;
            return false;
        }
    }
    write(file);
    if (!file.saveToFile(path.toUtf8().toStdString())) {
        qDebug() << who << "cannot write" << path;
        return false;
    }
    return true;
}
