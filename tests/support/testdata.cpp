/*
 * Locates the recordings folder from a path set at build time.
 */
#include "support/testdata.h"

#include <QDir>
#include <QFileInfo>

namespace testdata {

QString recordingsDir()
{
    const QFileInfo info(QStringLiteral(ECG_TEST_DATA_DIR));
    return info.isDir() ? QDir(info.absoluteFilePath()).canonicalPath() : QString();
}

QString recordingPath(const QString& fileName)
{
    // Without the folder, the path is relative to the working directory.
    return QDir(recordingsDir()).filePath(fileName);
}

} // namespace testdata
