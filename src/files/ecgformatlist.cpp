/*
 * Keeps the formats in the order they were added and answers lookups by asking them in turn, so
 * when two formats support the same file name the earlier one wins.
 */
#include "files/ecgformatlist.h"

#include <QDebug>

#include "files/ecgfileformatbase.h"

void ECGFormatList::add(ECGFileFormatBase* format, const char* owner)
{
    if (format == nullptr) {
        qDebug().noquote() << QLatin1String(owner) + QLatin1String("::RegisterProvider ignores a null format");
        return;
    }
    const QString scheme = format->supportedSchemeName();
    for (ECGFileFormatBase* registered : m_formats) {
        if (registered->supportedSchemeName() == scheme)
            return;
    }
    m_formats.append(format);
}

QStringList ECGFormatList::schemes(bool read, bool write) const
{
    QStringList result;
    for (ECGFileFormatBase* format : m_formats) {
        // One test covers both directions, so a format that reads and writes is listed once.
        if ((read && format->canDeserialize()) || (write && format->canSerialize()))
            result.append(format->supportedSchemeName());
    }
    return result;
}

ECGFileFormatBase* ECGFormatList::formatFor(const QString& fileName) const
{
    for (ECGFileFormatBase* format : m_formats) {
        if (format->supports(fileName))
            return format;
    }
    return nullptr;
}
