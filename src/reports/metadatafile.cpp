/*
 * Loads a record file by path, and rewrites it by reading its container, letting the caller change
 * it and saving it back.
 */
#include "reports/metadatafile.h"

#include "files/cardiofile.h"

#include <QDebug>

int MetaDataFile::load(const QString& path, cardioFile& file)
{
    return file.loadFromFile(path.toUtf8().toStdString());
}

bool MetaDataFile::merge(const QString& path, const std::function<void(cardioFile&)>& write, const char* who,
                         const FileLook::FaultHook& fault)
{
    cardioFile file;
    const FileLook look = FileLook::at(path, FileLook::Links::Follow, fault);
    if (look.unknown()) {
        qDebug().noquote().nospace() << who << " refuses to write a record file it cannot look at [" << path
                                     << "]: " << look.reason();
        return false;
    }
    // Only a file with content is loaded, so a refused load cannot block the first save to a new
    // path; write then starts from an empty container.
    if (look.present() && look.size() > 0) {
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
