/*
 * Supplies the default answers of a record file store, so that a subclass overrides just the
 * operations it supports. Two defaults forward instead of failing: rememberedCheckSum to
 * ecgCheckSum and discardNewECG to discardECG. Both calls are virtual, so they reach the
 * subclass's version.
 */
#include "database/ecgdbfilestorage.h"

ECGDBFileStorage::ECGDBFileStorage(QObject* parent)
    : QObject(parent)
{
}

QString ECGDBFileStorage::saveECG(const ECGDocument& document)
{
    Q_UNUSED(document)
    return QStringLiteral("");
}

bool ECGDBFileStorage::saveECG(const ECGDocument& document, const QString& path)
{
    Q_UNUSED(document)
    Q_UNUSED(path)
    return false;
}

ECGDocument ECGDBFileStorage::loadECG(const QString& path)
{
    Q_UNUSED(path)
    return ECGDocument();
}

bool ECGDBFileStorage::removeECG(const QString& path)
{
    Q_UNUSED(path)
    return false;
}

bool ECGDBFileStorage::ecgExists(const QString& path)
{
    Q_UNUSED(path)
    return false;
}

QString ECGDBFileStorage::ecgCheckSum(const QString& path)
{
    Q_UNUSED(path)
    return QString();
}

QString ECGDBFileStorage::rememberedCheckSum(const QString& path)
{
    // Without a memory of digests, asking afresh gives the same kind of answer, only without the
    // saving.
    return ecgCheckSum(path);
}

bool ECGDBFileStorage::loadECG(const QString& path, ECGDocument& document)
{
    Q_UNUSED(path)
    Q_UNUSED(document)
    return false;
}

bool ECGDBFileStorage::commitECG(const QString& path)
{
    Q_UNUSED(path)
    return false;
}

bool ECGDBFileStorage::discardECG(const QString& path)
{
    Q_UNUSED(path)
    return false;
}

bool ECGDBFileStorage::withdrawECG(const QString& path)
{
    Q_UNUSED(path)
    return false;
}

bool ECGDBFileStorage::nameTaken() const
{
    return false;
}

bool ECGDBFileStorage::discardNewECG(const QString& path)
{
    // Enough for a store that claims no names; one that does has to override this to remove the
    // claim as well.
    return discardECG(path);
}

QStringList ECGDBFileStorage::leftoverECGs()
{
    return {};
}

bool ECGDBFileStorage::isOutsideTree(const QString& path)
{
    Q_UNUSED(path)
    return false;
}

QString ECGDBFileStorage::failureReason() const
{
    // With no reason given, a failed look or load reads as a missing or damaged file, not as one
    // that could not be read.
    return QString();
}

void ECGDBFileStorage::setReadOnly(bool readOnly)
{
    Q_UNUSED(readOnly)
}
