/*
 * Sends requests to the fake ECG storage and checks its answers for searches, pages, loads,
 * removals and saves. Each request returns a response, which outcomeOf() turns into a completion
 * flag, a message and the data. The storage gets its rows when it is opened, so a test calls
 * open() first, fetches the whole list with empty criteria and takes its expected values from
 * there. Most tests have a storage of their own through the fixture, so rows removed or added in
 * one do not reach the next. Loads also need the demo record's resource and its file format, which
 * SetUp() registers.
 */
#include "database/databasemetatypes.h"
#include "database/dblistresult.h"
#include "database/ecgfakedbstorage.h"
#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "model/responsesettle.h"
#include "support/logcapture.h"
#include "support/postedevents.h"
#include "support/qtprinters.h"
#include "support/storageoutcome.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// Outside any namespace, as the resource macro's declaration needs.
static void initDemoRecordResource()
{
    // Qt resources linked in from a static library are not registered by themselves; this call
    // does it, so that the demo record can be found by its path.
    Q_INIT_RESOURCE(demorecord);
}

namespace {

using Outcome = StorageOutcome;

class ECGFakeDBStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDatabaseMetaTypes();
        initDemoRecordResource();
        // The provider is one instance for the process. It picks the container for a record file,
        // and both the loads and the direct reading of the demo record depend on it.
        FSContainerProvider::Instance()->RegisterProvider(NelvoFileFormat::instance());
        m_storage.setSearchPauseMs(0);
    }

    // Opening is not part of SetUp(), because one test needs the closed storage and another opens
    // it twice. The request is queued, and delivering the events carries it out.
    void open()
    {
        m_storage.openAsync();
        deliverPostedEvents();
    }

    // A failed search is reported here and gives an empty list, so callers need not check for
    // completion. The total is the count the storage states, kept apart from the list's length so
    // that tests can compare the two.
    QList<ECGDBMetadata> search(const ECGFullSearchCriteria& criteria, int* total = nullptr)
    {
        const Outcome outcome = outcomeOf(m_storage.searchAsync(criteria));
        EXPECT_TRUE(outcome.completed) << outcome.message.toStdString();
        const auto result = outcome.data.value<DBListResult<ECGDBMetadata>>();
        if (total)
            *total = result.recordCount();
        return result.list();
    }

    // An empty part sets no condition, so byName(QString(), given, QString()) searches by the
    // given name alone.
    static ECGFullSearchCriteria byName(const QString& family, const QString& given,
        const QString& middle)
    {
        ECGFullSearchCriteria criteria;
        PatientDBSearchCriteria patient;
        patient.setFamilyName(family);
        patient.setGivenName(given);
        patient.setMiddleName(middle);
        criteria.setPatientSearchCriteria(patient);
        return criteria;
    }

    // Declared before the storage, so it is constructed first and destroyed last and also takes in
    // what the storage logs while being made and destroyed.
    LogCapture m_quiet;
    ECGFakeDBStorage m_storage;
};

} // namespace

TEST_F(ECGFakeDBStorageTest, BeforeOpeningNothingIsFound)
{
    // Starts at -1 so that the 0 expected below must have come from the answer.
    int total = -1;
    EXPECT_TRUE(search(ECGFullSearchCriteria(), &total).isEmpty());
    EXPECT_EQ(total, 0);

    const ECGIndex index(QUuid::createUuid(), QStringLiteral("C0212345670000ff"));
    const Outcome load = outcomeOf(m_storage.loadDocumentAsync(index));
    EXPECT_FALSE(load.completed);
    // The message names the record by its ident, not by its UUID. The removal's message differs
    // from the load's by the exclamation mark.
    EXPECT_EQ(load.message, QStringLiteral("Документ [C0212345670000ff] не найден"));
    const Outcome removal = outcomeOf(m_storage.removeDocumentAsync(index));
    EXPECT_FALSE(removal.completed);
    EXPECT_EQ(removal.message, QStringLiteral("Документ [C0212345670000ff] не найден!"));
    EXPECT_FALSE(m_storage.isReadOnly());
}

TEST_F(ECGFakeDBStorageTest, EveryOpeningAddsRowsAndSearchesLogTheirThread)
{
    m_quiet.clear();
    open();
    int total = 0;
    const QList<ECGDBMetadata> rows = search(ECGFullSearchCriteria(), &total);
    EXPECT_EQ(rows.size(), 1024);
    EXPECT_EQ(total, 1024);
    // Opening again does not replace the rows: another 1024 are added to the first.
    open();
    search(ECGFullSearchCriteria(), &total);
    EXPECT_EQ(total, 2048);

    // The captured lines keep their line break, so the pattern has to end with it.
    const QRegularExpression line(
        QStringLiteral("^ECGFAKESTORAGE::(doOpen|doSearchECG) 0x[0-9a-f]+\\n$"));
    int matching = 0;
    for (const QString& text : m_quiet.lines())
        matching += line.match(text).hasMatch() ? 1 : 0;
    // Two openings and two searches. The log was cleared at the start, so earlier lines do not
    // count.
    EXPECT_EQ(matching, 4);
}

TEST_F(ECGFakeDBStorageTest, ReceivedRangeWithOnlyALowerEnd)
{
    open();
    const QList<ECGDBMetadata> all = search(ECGFullSearchCriteria());
    ASSERT_EQ(all.size(), 1024);
    // Taking the bound from an existing row means that at least this row must be found, which also
    // checks that the lower end is inclusive.
    const QDateTime from = all.at(17).received();

    ECGFullSearchCriteria criteria;
    ECGDBSearchCriteria ecg;
    ecg.setReceived(DateTimeRange(from, QDateTime()));
    criteria.setECGSearchCriteria(ecg);
    int total = 0;
    const QList<ECGDBMetadata> kept = search(criteria, &total);

    QList<ECGDBMetadata> expected;
    for (const ECGDBMetadata& row : all) {
        if (row.received() >= from)
            expected.append(row);
    }
    ASSERT_EQ(kept.size(), expected.size());
    EXPECT_EQ(total, kept.size());
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].index(), expected[i].index()) << "rows keep the list's order";
    // At least one row has to be left out, or a search that ignored the range would pass as well.
    EXPECT_LT(kept.size(), all.size());
}

TEST_F(ECGFakeDBStorageTest, NamePatternMatchesNamesInOrderInAnyCase)
{
    open();
    const QList<ECGDBMetadata> all = search(ECGFullSearchCriteria());
    const ECGDBMetadata row = all.at(100);
    const QStringList names = row.patientFullName().split(QLatin1Char(' '));
    // The full name is family, given and middle name with single spaces between, in the order
    // byName() takes them.
    ASSERT_EQ(names.size(), 3);

    // Compares by index, since several rows may bear the same name.
    auto contains = [](const QList<ECGDBMetadata>& rows, const ECGIndex& index) {
        for (const ECGDBMetadata& candidate : rows) {
            if (candidate.index() == index)
                return true;
        }
        return false;
    };

    const QList<ECGDBMetadata> exact = search(byName(names[0], names[1], names[2]));
    EXPECT_TRUE(contains(exact, row.index()));
    const QList<ECGDBMetadata> otherCase
        = search(byName(names[0].toUpper(), names[1].toLower(), names[2].toUpper()));
    EXPECT_TRUE(contains(otherCase, row.index()));
    EXPECT_EQ(otherCase.size(), exact.size());
    for (const ECGDBMetadata& found : otherCase)
        EXPECT_TRUE(found.patientFullName().contains(row.patientFullName(), Qt::CaseInsensitive));

    // Family and given name swapped: the same names in another order.
    EXPECT_TRUE(search(byName(names[1], names[0], names[2])).isEmpty());
    // Only a given name: every row whose full name holds it.
    const QList<ECGDBMetadata> given = search(byName(QString(), names[1], QString()));
    EXPECT_TRUE(contains(given, row.index()));
}

TEST_F(ECGFakeDBStorageTest, BirthDateIdentAndSerialNarrowTheSearch)
{
    open();
    const QList<ECGDBMetadata> all = search(ECGFullSearchCriteria());
    const ECGDBMetadata row = all.at(5);

    ECGFullSearchCriteria criteria;
    PatientDBSearchCriteria patient;
    patient.setBirthDate(row.patientBirthDate());
    patient.setIdent(row.patientIdent());
    criteria.setPatientSearchCriteria(patient);
    // The null QUuid sets no condition on the device, so the serial alone decides. It is given in
    // lower case and still has to find the row.
    criteria.setDeviceSearchCriteria(DeviceDBSearchCriteria(row.deviceSerial().toLower(), QUuid()));
    const QList<ECGDBMetadata> found = search(criteria);
    ASSERT_FALSE(found.isEmpty());
    for (const ECGDBMetadata& candidate : found) {
        // The birth date has to be equal, while the ident needs just to be contained in the row's
        // ident.
        EXPECT_EQ(candidate.patientBirthDate(), row.patientBirthDate());
        EXPECT_TRUE(candidate.patientIdent().contains(row.patientIdent()));
        EXPECT_EQ(candidate.deviceSerial(), row.deviceSerial());
    }

    // The serial ignores letter case: every serial begins with "C02".
    ECGFullSearchCriteria serialCriteria;
    serialCriteria.setDeviceSearchCriteria(DeviceDBSearchCriteria(QStringLiteral("c02"), QUuid()));
    EXPECT_EQ(search(serialCriteria).size(), 1024);
}

TEST_F(ECGFakeDBStorageTest, FoundRowsLoadTheDemoRecordAndRemovalsDropThem)
{
    open();
    const QList<ECGDBMetadata> all = search(ECGFullSearchCriteria());
    const ECGIndex index = all.at(3).index();

    // Reads the demo record directly, past the storage, as the reference for what a load has to
    // return.
    std::unique_ptr<ECGDocumentContainer> container(
        FSContainerProvider::Instance()->GetDocumentContainer(m_storage.demoRecordPath()));
    ASSERT_TRUE(container);
    const ECGDocument demo = container->LoadDocument();
    // An empty record would make the comparison below pass without proving much.
    ASSERT_GT(demo.constSampleArray().numECGSamples(), 0);

    // Found by the UUID alone: another ident still loads.
    const Outcome load
        = outcomeOf(m_storage.loadDocumentAsync(ECGIndex(index.ecgId(), QStringLiteral("other"))));
    ASSERT_TRUE(load.completed) << load.message.toStdString();
    const ECGDocument loaded = load.data.value<ECGDocument>();
    EXPECT_TRUE(loaded == demo);
    // Whichever row is asked for, the document is the demo record, so a caller cannot use the
    // index inside it to tell which row was loaded.
    EXPECT_NE(loaded.ecgIndex(), index) << "the demo record keeps its own index";

    const Outcome removal = outcomeOf(m_storage.removeDocumentAsync(index));
    ASSERT_TRUE(removal.completed);
    EXPECT_EQ(removal.data.value<ECGIndex>(), index);
    int total = 0;
    search(ECGFullSearchCriteria(), &total);
    EXPECT_EQ(total, 1023);
    // A second removal of the same record fails as for an unknown one, which shows that the row is
    // gone and not just left out of searches.
    EXPECT_EQ(outcomeOf(m_storage.removeDocumentAsync(index)).message,
        QStringLiteral("Документ [%1] не найден!").arg(index.ecgIdent()));
}

// A missing or unreadable demo record fails the load; nothing is thrown.
TEST_F(ECGFakeDBStorageTest, AnUnreadableDemoRecordFailsTheLoad)
{
    open();
    // The record itself exists, so the failures below come from reading the file and not from
    // looking up the row.
    const ECGIndex index = search(ECGFullSearchCriteria()).at(0).index();
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // Neither file is created in the new directory. The two names differ in their extension, and
    // both have to end in the same message.
    for (const QString& path : { directory.filePath(QStringLiteral("missing.iecg")),
             directory.filePath(QStringLiteral("record.unknown")) }) {
        SCOPED_TRACE(path.toStdString());
        // The path is changed after opening and still takes effect, so it is read at the time of
        // the load.
        m_storage.setDemoRecordPath(path);
        const Outcome load = outcomeOf(m_storage.loadDocumentAsync(index));
        EXPECT_FALSE(load.completed);
        EXPECT_EQ(load.message, QStringLiteral("Не удалось получить ЭКГ"));
    }
}

TEST_F(ECGFakeDBStorageTest, SavesAnswerAnIndexAndStoreNothing)
{
    open();
    // A set drops duplicates, so five entries mean that each save of a document without an index
    // got a UUID of its own.
    QSet<QUuid> uuids;
    for (int i = 0; i < 5; ++i) {
        const Outcome save = outcomeOf(m_storage.saveDocumentAsync(ECGDocument()));
        ASSERT_TRUE(save.completed);
        const ECGIndex index = save.data.value<ECGIndex>();
        EXPECT_FALSE(index.isEmpty());
        uuids.insert(index.ecgId());
    }
    EXPECT_EQ(uuids.size(), 5);

    ECGDocument stored;
    const ECGIndex own(QUuid::createUuid(), QStringLiteral("C021000000000001"));
    stored.setECGIndex(own);
    // A document that already has an index keeps it, and the answer returns that one instead of a
    // new one.
    EXPECT_EQ(outcomeOf(m_storage.saveDocumentAsync(stored)).data.value<ECGIndex>(), own);
    int total = 0;
    search(ECGFullSearchCriteria(), &total);
    // Six saves were answered, yet the count is still that of a single opening.
    EXPECT_EQ(total, 1024);
}

TEST_F(ECGFakeDBStorageTest, ListsAndTheRestAreNotProvided)
{
    EXPECT_EQ(outcomeOf(m_storage.getAllUsersAsync()).message, QStringLiteral("Метод не реализован"));
    EXPECT_EQ(outcomeOf(m_storage.getAllDevicesAsync()).message, QStringLiteral("Метод не реализован"));
    // These two calls fail with a different text than the lists above, so a caller cannot
    // recognise an unsupported call by one message.
    const QString abstract = QStringLiteral("Невозможно вызвать метод абстрактного класса");
    EXPECT_EQ(outcomeOf(m_storage.getImportedFileIndexAsync(QStringLiteral("00ff"))).message, abstract);
    EXPECT_EQ(outcomeOf(m_storage.generateRandomAsync(4)).message, abstract);
}

TEST(ECGFakeDBStorageInstance, OneStorageForTheProcess)
{
    EXPECT_EQ(ECGFakeDBStorage::instance(), ECGFakeDBStorage::instance());
    // Without a parent, no other QObject deletes the shared storage.
    EXPECT_EQ(ECGFakeDBStorage::instance()->parent(), nullptr);
}

// Pages of the matching rows join up into the whole search, the last one short.
TEST_F(ECGFakeDBStorageTest, PagesCutTheMatchingRowsInOrder)
{
    open();
    const QList<ECGDBMetadata> all = search(ECGFullSearchCriteria());
    ASSERT_EQ(all.size(), 1024);

    // Here first is the position in the whole search at which the page must begin, and size is the
    // number of rows expected; first does not matter when size is 0.
    struct Case
    {
        int offset;
        int limit;
        int first;
        int size;
    };
    // From 1000, 200 rows are asked for and 1024 - 1000 = 24 are left. An offset at the end or
    // beyond it gives an empty page, not an error. A negative offset counts as 0, and a limit of
    // -1 reads to the end: 1024 - 1020 = 4.
    const Case cases[] = { { 0, 200, 0, 200 }, { 1000, 200, 1000, 24 }, { 1024, 200, 0, 0 },
        { 5000, 7, 0, 0 }, { -3, 2, 0, 2 }, { 1020, -1, 1020, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const Outcome outcome = outcomeOf(m_storage.searchPageAsync(
            ECGFullSearchCriteria(), ECGDBMetadataField::PatientName, false, c.offset, c.limit));
        ASSERT_TRUE(outcome.completed);
        const auto page = outcome.data.value<DBListResult<ECGDBMetadata>>();
        ASSERT_EQ(page.list().size(), c.size);
        // The count is that of the page and not the 1024 matches, so a caller learns from a short
        // page that the end is reached.
        EXPECT_EQ(page.recordCount(), c.size);
        for (int i = 0; i < c.size; ++i)
            EXPECT_EQ(page.list().at(i).index(), all.at(c.first + i).index());
    }
}
