/*
 * Answers each format operation with an empty result or a refusal. A format that overrides a
 * conversion must override the matching can query too, since FileDocumentContainer asks that
 * before it converts.
 */
#include "files/ecgfileformatbase.h"

ECGFileFormatBase::ECGFileFormatBase(QObject* parent)
    : QObject(parent)
{ }

QByteArray ECGFileFormatBase::SerializeDocument(const ECGDocument& document)
{
    Q_UNUSED(document)
    return QByteArray();
}

ECGDocument ECGFileFormatBase::DeserializeDocument(const QByteArray& bytes)
{
    Q_UNUSED(bytes)
    return ECGDocument();
}

bool ECGFileFormatBase::canSerialize()
{
    return false;
}

bool ECGFileFormatBase::canDeserialize()
{
    return false;
}

bool ECGFileFormatBase::supports(const QString& fileName)
{
    Q_UNUSED(fileName)
    return false;
}

QString ECGFileFormatBase::supportedSchemeName()
{
    return QString();
}
