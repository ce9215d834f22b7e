#pragma once

// The identity of a stored record: a UUID and an ident text. The UUID is a
// pure function of the ident, so a record keeps its identity wherever it is
// read.

#include <QMetaType>
#include <QRandomGenerator>
#include <QString>
#include <QUuid>

class ECGIndex
{
public:
    ECGIndex() = default;
    ECGIndex(const QUuid& id, const QString& ident);

    QUuid ecgId() const { return m_id; }
    QString ecgIdent() const { return m_ident; }

    // True only when the UUID is null and the ident is empty.
    bool isEmpty() const;

    // Equal UUIDs and exactly equal (case-sensitive) idents.
    bool operator==(const ECGIndex& other) const;
    bool operator!=(const ECGIndex& other) const { return !(*this == other); }

    // The ident unchanged with the UUID made from it: its UTF-8 bytes, cut to
    // the first 16 or padded with zero bytes in front to 16, read in RFC 4122
    // byte order.
    static ECGIndex createFromIdent(const QString& ident);
    // The standard ident: the device serial followed by the record count in
    // lower-case hexadecimal, at least six digits with leading zeros.
    static ECGIndex createFromStandard(const QString& serial, int count);

    // The UUID made from an ident, as createFromIdent makes it.
    static QUuid uuidFromIdent(const QString& ident);

    // Test data: a new random UUID and the ident "dddd-dddd", two numbers from
    // 1000 to 9998 drawn one after the other from `generator`. The UUID does
    // not come from the ident.
    static ECGIndex generateRandom(QRandomGenerator* generator = QRandomGenerator::global());

private:
    QUuid m_id;
    QString m_ident;
};

Q_DECLARE_METATYPE(ECGIndex)
