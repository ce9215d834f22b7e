/*
 * Answers storage requests from a list of random rows held in memory. Opening fills the list, and
 * both kinds of search pass it through one filter after an optional pause. Loading and removing
 * look the record up by its id first; a load then reads the configured demo file whichever record
 * was asked for. Results travel back through the response object, as data or as an error text. The
 * row list has no lock of its own and relies on the requests running in one thread, while the
 * pause and the demo path may be set from another.
 */
#include "database/ecgfakedbstorage.h"

#include "database/dblistresult.h"
#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "model/threadidtext.h"

#include <QDebug>
#include <QThread>
#include <QVariant>

#include <exception>
#include <memory>

namespace {

void logWithThread(const char* text)
{
    qDebug().noquote().nospace() << QLatin1String(text) + currentThreadIdText()
            + QLatin1Char('\n');
}

// The search's name pattern: the names given, in order, joined by blanks.
QString namePattern(const PatientDBSearchCriteria& patient)
{
    // Empty parts are left out so that no double blank appears: a family name "A" and a middle
    // name "C" without a given name make "A C". The result is looked for as one unbroken piece of
    // the row's full name.
    QStringList names;
    for (const QString& name : { patient.familyName(), patient.givenName(), patient.middleName() }) {
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QLatin1Char(' '));
}

// A criterion left unset (an invalid date, an empty text) lets the row through; those that are set
// must hold together. The user part of the criteria is not looked at.
bool matches(const ECGDBMetadata& row, const ECGFullSearchCriteria& criteria, const QString& pattern)
{
    const DateTimeRange received = criteria.ecgSearchCriteria().received();
    // Both ends belong to the range: a row received exactly at `from` or `to` is kept. With one
    // valid end the range is open on the other side.
    if (received.from().isValid() && row.received() < received.from())
        return false;
    if (received.to().isValid() && row.received() > received.to())
        return false;
    if (!pattern.isEmpty() && !row.patientFullName().contains(pattern, Qt::CaseInsensitive))
        return false;
    const PatientDBSearchCriteria patient = criteria.patientSearchCriteria();
    if (patient.birthDate().isValid() && patient.birthDate() != row.patientBirthDate())
        return false;
    // The ident is matched with its letter case, unlike the name and the serial.
    if (!patient.ident().isEmpty() && !row.patientIdent().contains(patient.ident()))
        return false;
    const QString serial = criteria.deviceSearchCriteria().serial();
    if (!serial.isEmpty() && !row.deviceSerial().contains(serial, Qt::CaseInsensitive))
        return false;
    return true;
}

} // namespace

ECGFakeDBStorage::ECGFakeDBStorage(QObject* parent)
    : ECGDBStorage(parent)
{ }

ECGFakeDBStorage::~ECGFakeDBStorage()
{
    qDebug().noquote() << "ECGFAKESTORAGE::dtor\n";
}

ECGFakeDBStorage* ECGFakeDBStorage::instance()
{
    static ECGFakeDBStorage* const storage = new ECGFakeDBStorage(nullptr);
    return storage;
}

void ECGFakeDBStorage::setSearchPauseMs(int milliseconds)
{
    // A negative value counts as no pause.
    m_searchPauseMs.store(qMax(0, milliseconds));
}

QString ECGFakeDBStorage::demoRecordPath() const
{
    return m_demoRecordPath.get();
}

void ECGFakeDBStorage::setDemoRecordPath(const QString& path)
{
    m_demoRecordPath.set(path);
}

bool ECGFakeDBStorage::isReadOnly() const
{
    return false;
}

void ECGFakeDBStorage::doOpen()
{
    logWithThread("ECGFAKESTORAGE::doOpen ");
    // Rows are appended, and doClose() leaves the list as it is, so a second opening makes 2048.
    m_rows.reserve(m_rows.size() + 1024);
    for (int i = 0; i < 1024; ++i)
        m_rows.append(ECGDBMetadata::generateRandom());
}

void ECGFakeDBStorage::doClose()
{
    logWithThread("ECGFAKESTORAGE::doClose ");
}

void ECGFakeDBStorage::doSearchECG(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
    bool sortDescending, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(sortField)
    Q_UNUSED(sortDescending)
    logWithThread("ECGFAKESTORAGE::doSearchECG ");
    const QList<ECGDBMetadata> kept = matchingRows(criteria);
    const int total = kept.size();
    if (pResponse)
        pResponse->setResponseData(QVariant::fromValue(DBListResult<ECGDBMetadata>(kept, total)));
}

void ECGFakeDBStorage::doSearchPage(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
    bool sortDescending, int offset, int limit, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(sortField)
    Q_UNUSED(sortDescending)
    logWithThread("ECGFAKESTORAGE::doSearchPage ");
    const QList<ECGDBMetadata> kept = matchingRows(criteria);
    // An offset past the end is moved to the end and gives an empty page; a negative one is moved
    // to the start. With 1024 matching rows, offset 1000 and limit 200 the page has 24 rows. A
    // negative limit takes the rest of the list.
    const int first = qBound(0, offset, kept.size());
    const QList<ECGDBMetadata> page = kept.mid(first, limit < 0 ? -1 : limit);
    if (pResponse)
        pResponse->setResponseData(
            QVariant::fromValue(DBListResult<ECGDBMetadata>(page, page.size())));
}

QList<ECGDBMetadata> ECGFakeDBStorage::matchingRows(const ECGFullSearchCriteria& criteria) const
{
    // The pause is read once, so the test and the sleep use the same value even if it is changed
    // meanwhile.
    if (const int pause = m_searchPauseMs.load(); pause > 0)
        QThread::msleep(static_cast<unsigned long>(pause));

    const QString pattern = namePattern(criteria.patientSearchCriteria());
    QList<ECGDBMetadata> kept;
    for (const ECGDBMetadata& row : qAsConst(m_rows)) {
        if (matches(row, criteria, pattern))
            kept.append(row);
    }
    return kept;
}

int ECGFakeDBStorage::findRow(const ECGIndex& index) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).index().ecgId() == index.ecgId())
            return i;
    }
    return -1;
}

void ECGFakeDBStorage::doLoadDocumentAsync(ECGIndex index, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    // The record must still be listed although its content comes from the demo file, so loading a
    // removed row fails here.
    if (findRow(index) < 0) {
        pResponse->setError(QStringLiteral("Документ [%1] не найден").arg(index.ecgIdent()));
        return;
    }
    // A missing or damaged demo record fails the request; nothing is thrown
    // out of the database thread.
    const QString path = demoRecordPath();
    try {
        // The unique_ptr owns the container and deletes it on every way out of the block, an
        // exception included.
        std::unique_ptr<ECGDocumentContainer> container(
            FSContainerProvider::Instance()->GetDocumentContainer(path));
        if (!container) {
            qDebug().noquote() << "ECGFAKESTORAGE::doLoadDocumentAsync no format reads" << path
                               << "\n";
            pResponse->setError(QStringLiteral("Не удалось получить ЭКГ"));
            return;
        }
        const ECGDocument document = container->LoadDocument();
        pResponse->setResponseData(QVariant::fromValue(document));
    } catch (const std::exception& failure) {
        qDebug().noquote() << "ECGFAKESTORAGE::doLoadDocumentAsync cannot load" << path << ":"
                           << failure.what() << "\n";
        pResponse->setError(QStringLiteral("Не удалось получить ЭКГ"));
    }
}

void ECGFakeDBStorage::doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    // A document without an index is answered with a random one. m_rows is not touched, so a
    // document saved as new is not found by a later search.
    const ECGIndex index
        = document.ecgIndex().isEmpty() ? ECGIndex::generateRandom() : document.ecgIndex();
    pResponse->setResponseData(QVariant::fromValue(index));
}

void ECGFakeDBStorage::doRemoveDocument(ECGIndex index, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    const int row = findRow(index);
    if (row < 0) {
        pResponse->setError(QStringLiteral("Документ [%1] не найден!").arg(index.ecgIdent()));
        return;
    }
    m_rows.removeAt(row);
    pResponse->setResponseData(QVariant::fromValue(index));
}

void ECGFakeDBStorage::doGetAllUsersAsync(ECGDBStorageResponse* pResponse)
{
    if (pResponse)
        pResponse->setError(QStringLiteral("Метод не реализован"));
}

void ECGFakeDBStorage::doGetAllDevicesAsync(ECGDBStorageResponse* pResponse)
{
    if (pResponse)
        pResponse->setError(QStringLiteral("Метод не реализован"));
}
