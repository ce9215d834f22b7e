#include <gtest/gtest.h>

#include "model/ecgindex.h"

TEST(ECGIndex, UuidIsMadeFromTheIdent)
{
    struct Case {
        QString ident;
        const char* uuid;
    };
    const Case cases[] = {
        // Shorter than 16 bytes: zero bytes in front.
        {QStringLiteral("ABC"), "00000000-0000-0000-0000-000000414243"},
        {QStringLiteral("K1700001a"), "00000000-0000-004b-3137-303030303161"},
        // Longer: the first 16 bytes.
        {QStringLiteral("ABCDEFGHIJKLMNOPQR"), "41424344-4546-4748-494a-4b4c4d4e4f50"},
        // Exactly 16 bytes are used as they are.
        {QStringLiteral("0123456789abcdef"), "30313233-3435-3637-3839-616263646566"},
        {QString(), "00000000-0000-0000-0000-000000000000"},
        // Nine two-byte characters (Cyrillic) are cut after the eighth.
        {QStringLiteral("АБВГДЕЖЗИ"), "d090d091-d092-d093-d094-d095d096d097"},
        // A three-byte character cut in its middle at byte 16.
        {QStringLiteral("ABCDEFGHIJKLMNO€"), "41424344-4546-4748-494a-4b4c4d4e4fe2"},
    };
    for (const Case& c : cases) {
        const ECGIndex index = ECGIndex::createFromIdent(c.ident);
        EXPECT_EQ(index.ecgId(), QUuid(QString::fromLatin1(c.uuid))) << c.ident.toStdString();
        EXPECT_EQ(index.ecgId().toString(QUuid::WithoutBraces), QString::fromLatin1(c.uuid));
        // The index keeps the whole ident, also past 16 bytes.
        EXPECT_EQ(index.ecgIdent(), c.ident);
        EXPECT_EQ(ECGIndex::uuidFromIdent(c.ident), index.ecgId());
    }
}

TEST(ECGIndex, StandardIdentIsSerialAndHexCount)
{
    struct Case {
        QString serial;
        int count;
        QString ident;
    };
    const Case cases[] = {
        {QStringLiteral("K17"), 26, QStringLiteral("K1700001a")},
        {QStringLiteral("K17"), 0, QStringLiteral("K17000000")},
        {QStringLiteral("SN"), 0xabcdef, QStringLiteral("SNabcdef")},
        // Seven or more digits are written whole.
        {QStringLiteral("SN"), 16777216, QStringLiteral("SN1000000")},
        {QStringLiteral("SN"), 0x7fffffff, QStringLiteral("SN7fffffff")},
        {QString(), 255, QStringLiteral("0000ff")},
        // A negative count is written as its 32-bit pattern.
        {QStringLiteral("SN"), -1, QStringLiteral("SNffffffff")},
    };
    for (const Case& c : cases) {
        const ECGIndex index = ECGIndex::createFromStandard(c.serial, c.count);
        EXPECT_EQ(index.ecgIdent(), c.ident) << c.count;
        EXPECT_EQ(index, ECGIndex::createFromIdent(c.ident)) << c.count;
    }
    EXPECT_EQ(ECGIndex::createFromStandard(QStringLiteral("K17"), 26).ecgId(),
              QUuid(QStringLiteral("00000000-0000-004b-3137-303030303161")));
}

TEST(ECGIndex, EmptinessAndEquality)
{
    const QUuid someId(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
    EXPECT_TRUE(ECGIndex().isEmpty());
    EXPECT_TRUE(ECGIndex::createFromIdent(QString()).isEmpty());
    EXPECT_FALSE(ECGIndex(someId, QString()).isEmpty());
    EXPECT_FALSE(ECGIndex(QUuid(), QStringLiteral("x")).isEmpty());

    struct Case {
        ECGIndex a;
        ECGIndex b;
        bool equal;
    };
    const Case cases[] = {
        {ECGIndex(), ECGIndex(), true},
        {ECGIndex(someId, QStringLiteral("abc")), ECGIndex(someId, QStringLiteral("abc")), true},
        // Same UUID, idents differing only in letter case.
        {ECGIndex::createFromIdent(QStringLiteral("abc")),
         ECGIndex(ECGIndex::uuidFromIdent(QStringLiteral("abc")), QStringLiteral("ABC")), false},
        {ECGIndex(someId, QStringLiteral("abc")), ECGIndex(QUuid(), QStringLiteral("abc")), false},
        // Idents that share their first 16 bytes share the UUID but not the identity.
        {ECGIndex::createFromIdent(QStringLiteral("ABCDEFGHIJKLMNOPQR")),
         ECGIndex::createFromIdent(QStringLiteral("ABCDEFGHIJKLMNOPXX")), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.ecgIdent().toStdString() << " / " << c.b.ecgIdent().toStdString();
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}
