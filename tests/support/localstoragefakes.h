/*
 * Test doubles that replace the storage's three collaborators: a record store in maps, a database
 * service and an account source. A record moves from parts to files, either by commitECG or by
 * finishPending when a later call asks for its path; withdrawECG moves it back and marks it, so
 * that only commitECG or discardECG settles it. In the store and the service, steps named in a
 * failing set report failure, and the account source has a flag for each answer. These switches
 * are read on every call, so a test can change them between two steps.
 */
#pragma once

#include "database/dbauthenticatedaccountsource.h"
#include "database/ecgdbfilestorage.h"
#include "database/sqliteecgdatabaseservice.h"

#include <QCryptographicHash>
#include <QMap>
#include <QSet>
#include <QString>

// A record file store in memory with the two-step write of the real one:
// saveECG keeps the record as "<path>.part", commitECG puts it in place, and
// every operation that answers for a path first finishes a rename left
// pending. Each step can be made to fail. Used in the database thread only.
class MemoryFileStorage : public ECGDBFileStorage
{
public:
    struct File
    {
        ECGDocument document;
        QString checksum;
    };

    QMap<QString, File> files;
    // Keyed by the final path, without ".part". A path can be in both maps while an overwrite
    // waits: files holds the old record, parts the new one.
    QMap<QString, File> parts;
    QSet<QString> failing; // "save", "overwrite", "checksum", "commit", "load", "remove", "withdraw"

    QString saveECG(const ECGDocument& document) override
    {
        if (failing.contains(QStringLiteral("save")))
            return QString();
        // The counter makes each path new: serial 77 with counter 0 gives
        // "2024/01/01/00/77-0000.iecg". It has already advanced when the checksum below is taken,
        // so that one hashes 1.
        const QString path = QStringLiteral("2024/01/01/00/%1-%2.iecg")
                                 .arg(document.deviceRecord().serial())
                                 .arg(m_counter++, 4, 10, QLatin1Char('0'));
        parts.insert(path, File { document, checksumOf(path, document) });
        return path;
    }
    bool saveECG(const ECGDocument& document, const QString& path) override
    {
        // A first save not yet committed is put in place here, so it counts as an existing record
        // to overwrite. A withdrawn path has no file in place and is refused.
        finishPending(path);
        if (failing.contains(QStringLiteral("overwrite")) || !files.contains(path))
            return false;
        parts.insert(path, File { document, checksumOf(path, document) });
        return true;
    }
    ECGDocument loadECG(const QString& path) override
    {
        ECGDocument document;
        // The result is dropped: on failure the caller gets a default-constructed document.
        loadECG(path, document);
        return document;
    }
    bool loadECG(const QString& path, ECGDocument& document) override
    {
        // Tested before finishPending, so a refused load leaves a waiting part where it is.
        if (failing.contains(QStringLiteral("load")))
            return false;
        // A ".part" is read where it waits.
        if (isPart(path)) {
            // ".part" is five characters: "a.iecg.part" looks up the key "a.iecg".
            if (!parts.contains(path.chopped(5)))
                return false;
            document = parts.value(path.chopped(5)).document;
            return true;
        }
        finishPending(path);
        if (!files.contains(path))
            return false;
        document = files.value(path).document;
        return true;
    }
    bool removeECG(const QString& path) override
    {
        finishPending(path);
        // False for an unknown path too, and for a withdrawn one, whose record lies in parts until
        // discardECG drops it.
        return !failing.contains(QStringLiteral("remove")) && files.remove(path) > 0;
    }
    bool ecgExists(const QString& path) override
    {
        // After withdrawECG the plain path no longer exists, while the same path with ".part"
        // does.
        if (isPart(path))
            return parts.contains(path.chopped(5));
        finishPending(path);
        return files.contains(path);
    }
    QString ecgCheckSum(const QString& path) override
    {
        if (failing.contains(QStringLiteral("checksum")))
            return QString();
        if (isPart(path))
            return parts.value(path.chopped(5)).checksum;
        finishPending(path);
        // An unknown path yields a null string, the same answer as a failing checksum.
        return files.value(path).checksum;
    }
    bool commitECG(const QString& path) override
    {
        // Also false when an earlier call such as ecgExists has already finished the rename, since
        // no part is left to commit.
        if (failing.contains(QStringLiteral("commit")) || !parts.contains(path))
            return false;
        // Committing a withdrawn path undoes the withdrawal: the mark goes and the record returns
        // to files.
        withdrawn.remove(path);
        files.insert(path, parts.take(path));
        return true;
    }
    bool discardECG(const QString& path) override
    {
        withdrawn.remove(path);
        // Only the waiting part goes. After an overwrite the old record in files stays; after a
        // withdrawal this removes the record for good.
        parts.remove(path);
        return true;
    }
    bool withdrawECG(const QString& path) override
    {
        finishPending(path);
        if (failing.contains(QStringLiteral("withdraw")))
            return false;
        if (files.contains(path)) {
            // The record takes the place of any part waiting under this path, so an uncommitted
            // overwrite is lost here.
            parts.insert(path, files.take(path));
            // Without this mark the next finishPending would put the record straight back into
            // files.
            withdrawn.insert(path);
        }
        // A path with no record also succeeds, as there is nothing to move aside.
        return true;
    }
    QStringList leftoverECGs() override
    {
        QStringList paths;
        for (const QString& path : parts.keys()) {
            // Withdrawn records are waiting for a decision and are not leftovers. Uncommitted
            // overwrites are listed, with their final paths.
            if (!withdrawn.contains(path))
                paths.append(path);
        }
        return paths;
    }

private:
    static bool isPart(const QString& path) { return path.endsWith(QStringLiteral(".part")); }
    void finishPending(const QString& path)
    {
        // A file already in place blocks the move, so an overwrite waits for commitECG and readers
        // of the plain path see the old record until then.
        if (!withdrawn.contains(path) && !files.contains(path) && parts.contains(path))
            files.insert(path, parts.take(path));
    }

    // Moved aside for a removal that is not decided yet.
    QSet<QString> withdrawn;
    QString checksumOf(const QString& path, const ECGDocument& document)
    {
        // Covers the path, the patient's name and the counter, not the samples.
        const QByteArray bytes = (path + document.patientRecord().fullName()
            + QString::number(m_counter)).toUtf8();
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }

    int m_counter = 0;
};

// The SQLite service whose named steps fail as a refusing database fails:
// an insert returns the row as given (its Id too), transaction() and commit()
// answer false. Nothing is written by a failing step.
class FailingDatabaseService : public SQLiteECGDatabaseService
{
public:
    using SQLiteECGDatabaseService::SQLiteECGDatabaseService;

    // "transaction", "commit", "patient", "medicalRecord", "model",
    // "division", "device", "ecg", "organization", "user", "removeEcg"
    QSet<QString> failing;

    bool transaction() override
    {
        return !failing.contains(QStringLiteral("transaction"))
            && SQLiteECGDatabaseService::transaction();
    }
    bool commit() override
    {
        // Returns before the base class is reached, so a transaction begun earlier is still open
        // after the refusal.
        if (failing.contains(QStringLiteral("commit")))
            return false;
        return SQLiteECGDatabaseService::commit();
    }
    DBOrganization insertOrganization(const DBOrganization& row) override
    {
        return fails("organization") ? row : SQLiteECGDatabaseService::insertOrganization(row);
    }
    DBUserAccount insertUserAccount(const DBUserAccount& row) override
    {
        return fails("user") ? row : SQLiteECGDatabaseService::insertUserAccount(row);
    }
    DBPatient insertPatient(const DBPatient& row) override
    {
        return fails("patient") ? row : SQLiteECGDatabaseService::insertPatient(row);
    }
    DBMedicalRecord insertMedicalRecord(const DBMedicalRecord& row) override
    {
        return fails("medicalRecord") ? row : SQLiteECGDatabaseService::insertMedicalRecord(row);
    }
    DBDeviceModel insertDeviceModel(const DBDeviceModel& row) override
    {
        return fails("model") ? row : SQLiteECGDatabaseService::insertDeviceModel(row);
    }
    DBOrganizationDivision insertOrganizationDivision(const DBOrganizationDivision& row) override
    {
        return fails("division") ? row
                                 : SQLiteECGDatabaseService::insertOrganizationDivision(row);
    }
    DBDevice insertDevice(const DBDevice& row) override
    {
        return fails("device") ? row : SQLiteECGDatabaseService::insertDevice(row);
    }
    DBEcg insertEcg(const DBEcg& row) override
    {
        return fails("ecg") ? row : SQLiteECGDatabaseService::insertEcg(row);
    }
    bool removeEcg(const QUuid& id) override
    {
        // False means either a refusal, with the base class not called, or the base class's own
        // false.
        return !fails("removeEcg") && SQLiteECGDatabaseService::removeEcg(id);
    }

private:
    // Matches the exact step name; a name in the set that no override asks for makes nothing fail.
    bool fails(const char* step) const { return failing.contains(QLatin1String(step)); }
};

// An account source that names nobody: the organisation, the user or both
// come with a null Id.
class AbsentAccountSource : public DBAuthenticatedAccountSource
{
public:
    bool noOrganization = false;
    bool noUser = false;

    DBOrganization getCurrentOrganization() const override
    {
        return noOrganization ? DBOrganization()
                              : DBAuthenticatedAccountSource::getCurrentOrganization();
    }
    DBUserAccount getCurrentUserAccount() const override
    {
        return noUser ? DBUserAccount() : DBAuthenticatedAccountSource::getCurrentUserAccount();
    }
};
