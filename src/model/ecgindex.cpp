/*
 * Turns ident text into a record identity. A standard ident is first composed from serial and
 * count and then takes the same path to a UUID as free text, while random test identities bypass
 * that path.
 */
#include "model/ecgindex.h"

#include <QByteArray>

#include <cstdint>

namespace {

constexpr int UuidBytes = 16;

} // namespace

ECGIndex::ECGIndex(const QUuid& id, const QString& ident) : m_id(id), m_ident(ident)
{
}

bool ECGIndex::isEmpty() const
{
    return m_id.isNull() && m_ident.isEmpty();
}

bool ECGIndex::operator==(const ECGIndex& other) const
{
    return m_id == other.m_id && m_ident == other.m_ident;
}

QUuid ECGIndex::uuidFromIdent(const QString& ident)
{
    QByteArray bytes = ident.toUtf8();
    // The cut counts bytes, not characters, so two idents with the same first 16 UTF-8 bytes get
    // the same UUID and differ only in their text.
    if (bytes.size() > UuidBytes)
        bytes.truncate(UuidBytes);
    else if (bytes.size() < UuidBytes)
        bytes.prepend(QByteArray(UuidBytes - bytes.size(), '\0'));
    return QUuid::fromRfc4122(bytes);
}

ECGIndex ECGIndex::createFromIdent(const QString& ident)
{
    return ECGIndex(uuidFromIdent(ident), ident);
}

ECGIndex ECGIndex::createFromStandard(const QString& serial, int count)
{
    // A negative count has no hexadecimal form of its own; it is written as
    // the 32-bit pattern it is stored in.
    const auto digits = static_cast<std::uint32_t>(count);
    // Six is a minimum width: 255 gives "0000ff", but -1 gives the eight digits "ffffffff".
    return createFromIdent(serial + QStringLiteral("%1").arg(digits, 6, 16, QLatin1Char('0')));
}

ECGIndex ECGIndex::generateRandom(QRandomGenerator* generator)
{
    const quint32 first = 1000 + generator->bounded(8999U);
    const quint32 second = 1000 + generator->bounded(8999U);
    return ECGIndex(QUuid::createUuid(), QStringLiteral("%1-%2").arg(first).arg(second));
}
