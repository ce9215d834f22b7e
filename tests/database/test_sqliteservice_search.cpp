#include "support/databaseservicefixture.h"

#include <QBuffer>

namespace {

class ServiceSearch : public DatabaseServiceFixture
{
protected:
    void SetUp() override
    {
        DatabaseServiceFixture::SetUp();
        m_console.open(QIODevice::WriteOnly);
        m_service->setConsoleOutputForTesting(&m_console);
        openService();
        // Three complete ECGs, one whose patient has a family name only,
        // and one without medical record, device, patient or author rows.
        call([this] {
            m_graphs.append(storeGraph(m_service, QStringLiteral("1"), QStringLiteral("ИВАНОВ")));
            m_graphs.append(storeGraph(m_service, QStringLiteral("2"), QStringLiteral("Петров")));
            m_graphs.append(storeGraph(m_service, QStringLiteral("3"), QStringLiteral("иванова")));
            StoredGraph only = storeGraph(m_service, QStringLiteral("4"), QStringLiteral("Сидоров"));
            only.patient.GivenName = QString();
            only.patient.MiddleName = QString();
            only.patient.BirthDate = QDate();
            m_service->insertPatient(only.patient);
            m_graphs.append(only);
        });
        ASSERT_EQ(m_graphs.size(), 4);
        // Received times 1, 2, 3, 4 days apart.
        for (int i = 0; i < m_graphs.size(); ++i) {
            sql(QStringLiteral("UPDATE Ecg SET Received = '2024-03-0%1 12:00:00' WHERE Id = '%2'")
                    .arg(i + 1)
                    .arg(m_graphs.at(i).ecg.Id.toString()));
        }
        // Foreign keys off for the orphan row only, as a file damaged by
        // other software would hold it.
        sql(QStringLiteral("PRAGMA foreign_keys = OFF"));
        m_orphan = QUuid::createUuid();
        sql(QStringLiteral("INSERT INTO Ecg(Id,OrganizationId,MedicalRecordId,DeviceId,AuthorId,Ident,"
                           "Acquired,Received,OriginalFileName,StorageFilePath) VALUES('%1','%2','%3','%3',"
                           "'%3','orphan','2024-03-09 00:00:00','2024-03-09 00:00:00','o','o')")
                .arg(m_orphan.toString(), m_graphs.at(0).organization.Id.toString(),
                     QUuid::createUuid().toString()));
        sql(QStringLiteral("PRAGMA foreign_keys = ON"));
        ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(), 5);
    }

    QList<ECGDBMetadata> search(const ECGFullSearchCriteria& criteria,
                                ECGDBMetadataField field = ECGDBMetadataField::None,
                                bool descending = false)
    {
        return call([this, criteria, field, descending] {
            return m_service->searchECGMetadata(criteria, field, descending, 0, -1);
        });
    }
    int count(const ECGFullSearchCriteria& criteria)
    {
        return call([this, criteria] { return m_service->getECGMetadataCount(criteria); });
    }
    static ECGFullSearchCriteria familyName(const QString& name)
    {
        ECGFullSearchCriteria criteria;
        PatientDBSearchCriteria patient;
        patient.setFamilyName(name);
        criteria.setPatientSearchCriteria(patient);
        return criteria;
    }
    static QStringList idents(const QList<ECGDBMetadata>& rows)
    {
        QStringList result;
        for (const ECGDBMetadata& row : rows)
            result.append(row.uniqueId());
        return result;
    }

    QBuffer m_console;
    QList<StoredGraph> m_graphs;
    QUuid m_orphan;
};

} // namespace

TEST_F(ServiceSearch, NoCriteriaListEveryEcgOnceWithItsJoinedColumns)
{
    EXPECT_EQ(count(ECGFullSearchCriteria()), 5);
    const QList<ECGDBMetadata> rows = search(ECGFullSearchCriteria());
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(idents(rows), (QStringList {"K1", "K2", "K3", "K4", "orphan"}));

    const StoredGraph& g = m_graphs.at(0);
    const ECGDBMetadata first = rows.at(0);
    EXPECT_EQ(first.keyData().organizationId(), g.organization.Id);
    EXPECT_EQ(first.keyData().id(), g.ecg.Id);
    EXPECT_EQ(first.keyData().studyId(), g.record.Id);
    EXPECT_EQ(first.keyData().patientId(), g.patient.Id);
    EXPECT_EQ(first.keyData().authorId(), g.account.Id);
    EXPECT_EQ(first.keyData().deviceId(), g.device.Id);
    EXPECT_EQ(first.patientFullName(), QStringLiteral("ИВАНОВ Пётр Ильич"));
    EXPECT_EQ(first.received(), QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    EXPECT_EQ(first.patientBirthDate(), QDate(1960, 5, 17));
    EXPECT_EQ(first.authorName(), QStringLiteral("Доктор 1"));
    EXPECT_EQ(first.patientIdent(), QStringLiteral("P1"));
    EXPECT_EQ(first.deviceSerial(), QStringLiteral("C021"));
    EXPECT_EQ(first.index(), ECGIndex(g.ecg.Id, QStringLiteral("K1")));

    // A family name alone is followed by two blanks; no patient at all is
    // two blanks, with empty texts and null keys for the missing rows.
    EXPECT_EQ(rows.at(3).patientFullName(), QStringLiteral("Сидоров  "));
    const ECGDBMetadata orphan = rows.at(4);
    EXPECT_EQ(orphan.patientFullName(), QStringLiteral("  "));
    EXPECT_TRUE(orphan.keyData().patientId().isNull());
    EXPECT_TRUE(orphan.authorName().isEmpty());
    EXPECT_TRUE(orphan.deviceSerial().isEmpty());
    EXPECT_FALSE(orphan.patientBirthDate().isValid());
    EXPECT_EQ(orphan.keyData().id(), m_orphan);
}

TEST_F(ServiceSearch, SortFieldsAndDirections)
{
    const ECGFullSearchCriteria all;
    // Field 0 keeps SQLite's order, descending or not.
    EXPECT_EQ(idents(search(all, ECGDBMetadataField::None, true)), idents(search(all)));
    EXPECT_EQ(idents(search(all, ECGDBMetadataField::Received, true)),
              (QStringList {"orphan", "K4", "K3", "K2", "K1"}));
    // Missing birth dates (no patient, no date) first when ascending.
    const QStringList byBirth = idents(search(all, ECGDBMetadataField::BirthDate));
    EXPECT_EQ(byBirth.mid(0, 2), (QStringList {"K4", "orphan"}));
    // Names compare by character codes: Latin before Cyrillic, upper before lower.
    EXPECT_EQ(idents(search(all, ECGDBMetadataField::PatientName)),
              (QStringList {"orphan", "K1", "K2", "K4", "K3"}));
    EXPECT_EQ(idents(search(all, ECGDBMetadataField::PatientIdent, true)).first(),
              QStringLiteral("K4"));
    EXPECT_EQ(idents(search(all, ECGDBMetadataField::DeviceSerial)).first(),
              QStringLiteral("orphan"));
    // A value outside the enumeration sorts nothing.
    EXPECT_EQ(idents(search(all, static_cast<ECGDBMetadataField>(9), true)), idents(search(all)));
}

TEST_F(ServiceSearch, NameFiltersIgnoreCaseAndKeepTheirWildcards)
{
    struct Case {
        QString familyName;
        QStringList found;
    };
    const Case cases[] = {
        // Lower-case Cyrillic finds upper and mixed case.
        {QStringLiteral("иванов"), {"K1", "K3"}},
        {QStringLiteral("ПЕТР"), {"K2"}},
        // A percent sign matches every row, patientless ones too, since
        // lower() of NULL is the empty text.
        {QStringLiteral("%"), {"K1", "K2", "K3", "K4", "orphan"}},
        // An underscore is any one character.
        {QStringLiteral("и_анов"), {"K1", "K3"}},
        {QStringLiteral("иванова_"), {}},
        // A blank is a criterion too.
        {QStringLiteral(" "), {}},
        // Quotes and SQL words are only text.
        {QStringLiteral("' OR 1=1 --"), {}},
        {QStringLiteral("\"); DROP TABLE Ecg; --"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idents(search(familyName(c.familyName))), c.found) << c.familyName.toStdString();
        EXPECT_EQ(count(familyName(c.familyName)), c.found.size()) << c.familyName.toStdString();
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(), 5);
}

TEST_F(ServiceSearch, OtherCriteriaNarrowTheRows)
{
    ECGFullSearchCriteria criteria;
    ECGDBSearchCriteria ecg;
    ecg.setReceived(DateTimeRange(QDateTime(QDate(2024, 3, 2), QTime(12, 0)),
                                  QDateTime(QDate(2024, 3, 3), QTime(12, 0))));
    criteria.setECGSearchCriteria(ecg);
    EXPECT_EQ(idents(search(criteria)), (QStringList {"K2", "K3"})) << "both ends inclusive";
    ecg.setReceived(DateTimeRange(QDateTime(QDate(2024, 3, 4), QTime()), QDateTime()));
    criteria.setECGSearchCriteria(ecg);
    EXPECT_EQ(idents(search(criteria)), (QStringList {"K4", "orphan"}));
    ecg.setReceived(DateTimeRange(QDateTime(QDate(2024, 3, 4), QTime()),
                                  QDateTime(QDate(2024, 3, 1), QTime())));
    criteria.setECGSearchCriteria(ecg);
    EXPECT_EQ(count(criteria), 0);

    ECGFullSearchCriteria byDevice;
    byDevice.setDeviceSearchCriteria(DeviceDBSearchCriteria(QStringLiteral("c02"), QUuid()));
    EXPECT_EQ(count(byDevice), 4);
    byDevice.setDeviceSearchCriteria(DeviceDBSearchCriteria(QString(), m_graphs.at(1).device.Id));
    EXPECT_EQ(idents(search(byDevice)), QStringList {"K2"});

    ECGFullSearchCriteria byAuthor;
    byAuthor.setUserSearchCriteria(UserDBSearchCriteria(QStringLiteral("DOCTOR"), m_graphs.at(2).account.Id));
    EXPECT_EQ(idents(search(byAuthor)), QStringList {"K3"});

    ECGFullSearchCriteria flags;
    ECGDBSearchCriteria flagged;
    flagged.setHasPM(TristateType::No);
    flagged.setCableType(ECGCableTypes::TenWire);
    flagged.setLeadSystem(ECGLeadSystems::Standard);
    flagged.setIdent(QStringLiteral("K4"));
    flags.setECGSearchCriteria(flagged);
    EXPECT_EQ(idents(search(flags)), QStringList {"K4"});
    flagged.setIdent(QStringLiteral("k4"));
    flags.setECGSearchCriteria(flagged);
    EXPECT_EQ(count(flags), 0);

    ECGFullSearchCriteria byPatient;
    PatientDBSearchCriteria patient;
    patient.setBirthDate(QDate(1960, 5, 17));
    patient.setIdent(QStringLiteral("p"));
    byPatient.setPatientSearchCriteria(patient);
    EXPECT_EQ(idents(search(byPatient)), (QStringList {"K1", "K2", "K3"}));
}

TEST_F(ServiceSearch, OneEcgByItsIndex)
{
    const StoredGraph& g = m_graphs.at(1);
    LogCapture log;
    EXPECT_EQ(call([this, g] { return m_service->getEcgMetadata(ECGIndex(g.ecg.Id, QStringLiteral("K1"))); }).uniqueId(),
              QStringLiteral("K2"))
        << "the Id wins over the ident";
    EXPECT_EQ(call([this] { return m_service->getEcgMetadata(ECGIndex(QUuid(), QStringLiteral("K3"))); }).uniqueId(),
              QStringLiteral("K3"));
    EXPECT_TRUE(call([this] { return m_service->getEcgMetadata(ECGIndex(QUuid(), QStringLiteral("k3"))); })
                    .index()
                    .isEmpty());
    EXPECT_TRUE(call([this] { return m_service->getEcgMetadata(ECGIndex()); }).index().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

// The browser's pages: offset and limit cut the sorted rows; rows equal in
// the sort field keep one order (the order they were stored in, turned round
// when descending) from page to page; the storage's 0 and -1 give every row.
TEST_F(ServiceSearch, OffsetAndLimitCutTheSortedRowsIntoPages)
{
    sql(QStringLiteral("UPDATE Ecg SET Received = '2024-03-02 12:00:00' WHERE Ident IN ('K3', 'K4')"));
    const ECGFullSearchCriteria all;
    const auto page = [this, all](bool descending, int offset, int limit) {
        return idents(call([this, all, descending, offset, limit] {
            return m_service->searchECGMetadata(all, ECGDBMetadataField::Received, descending,
                                                offset, limit);
        }));
    };
    const QStringList ascending {"K1", "K2", "K3", "K4", "orphan"};
    const QStringList descending {"orphan", "K4", "K3", "K2", "K1"};
    EXPECT_EQ(page(false, 0, -1), ascending);
    EXPECT_EQ(page(true, 0, -1), descending);

    struct Case {
        int offset;
        int limit;
        int from;
        int length;
    };
    const Case cases[] = {
        {0, 2, 0, 2}, {2, 2, 2, 2}, {4, 2, 4, 1}, {1, 3, 1, 3}, {2, -1, 2, 3},
        {5, 2, 5, 0}, {9, 9, 5, 0}, {2, 0, 2, 0}, {-3, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.limit));
        EXPECT_EQ(page(false, c.offset, c.limit), ascending.mid(c.from, c.length));
        EXPECT_EQ(page(true, c.offset, c.limit), descending.mid(c.from, c.length));
    }
    // Narrowed rows are cut after the narrowing.
    ECGFullSearchCriteria named = familyName(QStringLiteral("иванов"));
    EXPECT_EQ(idents(call([this, named] {
                  return m_service->searchECGMetadata(named, ECGDBMetadataField::Received, true, 1, 5);
              })),
              QStringList {"K1"});
}

// The count joins only the tables its criteria name: whatever they name, it
// agrees with the rows the search gives.
TEST_F(ServiceSearch, CountsAgreeWithTheRowsWhateverTheCriteriaName)
{
    QList<ECGFullSearchCriteria> criteria;
    criteria.append(ECGFullSearchCriteria());
    criteria.append(familyName(QStringLiteral("иванов")));
    ECGFullSearchCriteria byPatient;
    PatientDBSearchCriteria patient;
    patient.setBirthDate(QDate(1960, 5, 17));
    byPatient.setPatientSearchCriteria(patient);
    criteria.append(byPatient);
    ECGFullSearchCriteria byDevice;
    byDevice.setDeviceSearchCriteria(DeviceDBSearchCriteria(QStringLiteral("c022"), QUuid()));
    criteria.append(byDevice);
    ECGFullSearchCriteria byLogin;
    byLogin.setUserSearchCriteria(UserDBSearchCriteria(QStringLiteral("doctor3"), QUuid()));
    criteria.append(byLogin);
    ECGFullSearchCriteria everything = familyName(QStringLiteral("о"));
    everything.setDeviceSearchCriteria(DeviceDBSearchCriteria(QStringLiteral("c02"), QUuid()));
    everything.setUserSearchCriteria(UserDBSearchCriteria(QStringLiteral("doctor"), QUuid()));
    criteria.append(everything);
    const int expected[] = {5, 2, 3, 1, 1, 4};
    for (int i = 0; i < criteria.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(count(criteria.at(i)), expected[i]);
        EXPECT_EQ(search(criteria.at(i)).size(), expected[i]);
    }
}

// Pages read one after another give the whole list once, in order, also
// where rows tie in the sort field, where a page reaches the ECG without a
// patient, and where a criterion on a joined row matches a missing row.
TEST_F(ServiceSearch, PagesJoinUpInEveryOrderAndCriterion)
{
    // A second ECG of the second patient, received at the same time.
    sql(QStringLiteral("INSERT INTO Ecg(Id,OrganizationId,MedicalRecordId,DeviceId,AuthorId,Ident,"
                       "Acquired,Received,OriginalFileName,StorageFilePath) SELECT '%1',"
                       "OrganizationId,MedicalRecordId,DeviceId,AuthorId,'K2b',Acquired,Received,"
                       "'o','o2' FROM Ecg WHERE Ident = 'K2'")
            .arg(QUuid::createUuid().toString()));
    ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(), 6);
    // The fourth patient's name is two blanks, as the ECG without a patient.
    sql(QStringLiteral("UPDATE Patient SET FamilyName = '' WHERE FamilyName = 'Сидоров'"));

    struct Order {
        ECGDBMetadataField field;
        bool descending;
        QStringList all;
    };
    // By character codes of the UTF-8 texts; ties by insertion, in the
    // sort's direction.
    const Order orders[] = {
        {ECGDBMetadataField::None, false, {"K1", "K2", "K3", "K4", "orphan", "K2b"}},
        {ECGDBMetadataField::PatientName, true, {"K3", "K2b", "K2", "K1", "orphan", "K4"}},
        {ECGDBMetadataField::PatientName, false, {"K4", "orphan", "K1", "K2", "K2b", "K3"}},
        {ECGDBMetadataField::Received, true, {"orphan", "K4", "K3", "K2b", "K2", "K1"}},
        // One birth date for every patient but the fourth; NULL last.
        {ECGDBMetadataField::BirthDate, true, {"K2b", "K3", "K2", "K1", "orphan", "K4"}},
        {ECGDBMetadataField::PatientIdent, true, {"K4", "K3", "K2b", "K2", "K1", "orphan"}},
        {ECGDBMetadataField::DeviceSerial, true, {"K4", "K3", "K2b", "K2", "K1", "orphan"}},
    };
    ECGFullSearchCriteria bySerial;
    bySerial.setDeviceSearchCriteria(DeviceDBSearchCriteria(QStringLiteral("C02"), QUuid()));
    ECGFullSearchCriteria anySerial;
    anySerial.setDeviceSearchCriteria(DeviceDBSearchCriteria(QStringLiteral("%"), QUuid()));
    ECGFullSearchCriteria anyLogin;
    anyLogin.setUserSearchCriteria(UserDBSearchCriteria(QStringLiteral("%%"), QUuid()));
    struct Criterion {
        const char* name;
        ECGFullSearchCriteria criteria;
        QStringList found;
    };
    const QStringList everyRow {"K1", "K2", "K3", "K4", "orphan", "K2b"};
    const Criterion criteria[] = {
        {"none", ECGFullSearchCriteria(), everyRow},
        // lower() of a missing row's NULL is the empty text, which "%" matches.
        {"family %", familyName(QStringLiteral("%")), everyRow},
        {"serial %", anySerial, everyRow},
        {"login %%", anyLogin, everyRow},
        {"family иванов", familyName(QStringLiteral("иванов")), {"K1", "K3"}},
        {"serial C02", bySerial, {"K1", "K2", "K3", "K4", "K2b"}},
    };
    for (const Criterion& c : criteria) {
        for (const Order& order : orders) {
            QStringList expected;
            for (const QString& ident : order.all) {
                if (c.found.contains(ident))
                    expected.append(ident);
            }
            for (int limit = 1; limit <= 4; ++limit) {
                QStringList paged;
                for (int offset = 0; offset <= expected.size(); offset += limit) {
                    paged += idents(call([this, &c, &order, offset, limit] {
                        return m_service->searchECGMetadata(c.criteria, order.field,
                                                            order.descending, offset, limit);
                    }));
                }
                EXPECT_EQ(paged, expected) << c.name << ", field " << static_cast<int>(order.field)
                                           << (order.descending ? " descending" : "")
                                           << ", pages of " << limit;
            }
            EXPECT_EQ(idents(search(c.criteria, order.field, order.descending)), expected)
                << c.name << ", field " << static_cast<int>(order.field);
        }
    }
}
