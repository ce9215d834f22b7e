/*
 * Checks how a registry chooses the record format for a name and which filter texts it offers for
 * reading and writing. The typed fixture runs each shared test once with the file registry and
 * once with the device registry, and the adaptor's static lookup hides how the bytes get there.
 * Each fake format puts its own prefix before the payload in identCode, which tells who read it.
 * The formats live on the test's stack and are gone before the fixture's registry, so registering
 * does not hand over ownership.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "fakerecordformat.h"
#include "files/devicecontainerprovider.h"
#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"

namespace {

// Both registries behave alike except for what a container is made over: a
// path for the file registry, bytes for the device registry. The adaptors
// put the bytes where each kind reads them from.
struct FileRegistryKind
{
    using Registry = FSContainerProvider;
    static ECGDocumentContainer* lookup(
        Registry& registry, const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // An empty name would resolve to the directory itself, so nothing is opened or written for
        // it.
        if (!name.isEmpty() && file.open(QIODevice::WriteOnly))
            file.write(bytes);
        // QFile buffers writes; closing puts the payload on disk before the registry is given the
        // path.
        file.close();
        // An empty name is passed on as an empty string, not as the directory's path, so both
        // registries get the same question.
        return registry.GetDocumentContainer(name.isEmpty() ? QString() : path);
    }
};

struct DeviceRegistryKind
{
    using Registry = DeviceContainerProvider;
    // The directory is not needed here; the parameter stays so that the fixture can call both
    // adaptors in the same way.
    static ECGDocumentContainer* lookup(
        Registry& registry, const QTemporaryDir&, const QString& name, const QByteArray& bytes)
    {
        return registry.GetDocumentContainer(name, bytes);
    }
};

template <typename Kind> class ContainerProviderTest : public ::testing::Test
{
protected:
    // Takes ownership of the raw pointer the registry returns, so each container is deleted by the
    // test that asked for it.
    std::unique_ptr<ECGDocumentContainer> lookup(
        const QString& name, const QByteArray& bytes = "payload")
    {
        return std::unique_ptr<ECGDocumentContainer>(Kind::lookup(registry, dir, name, bytes));
    }

    QTemporaryDir dir;
    // A registry of the test's own instead of the shared Instance(), so formats registered in one
    // test are not seen by another.
    typename Kind::Registry registry;
};

using RegistryKinds = ::testing::Types<FileRegistryKind, DeviceRegistryKind>;
TYPED_TEST_SUITE(ContainerProviderTest, RegistryKinds);

// Both formats accept "abc", so rec.abc shows that the earlier registration wins, and rec.xyz that
// the search goes on past a format that does not match. A bare "abc" without a dot is not taken as
// an extension.
TYPED_TEST(ContainerProviderTest, FirstRegisteredFormatThatAcceptsTheNameReadsIt)
{
    ASSERT_TRUE(this->dir.isValid());
    FakeRecordFormat first("First (*.abc)", { "abc" }, true, false, "first:");
    FakeRecordFormat second("Second (*.abc *.xyz)", { "abc", "xyz" }, true, true, "second:");
    this->registry.RegisterProvider(&first);
    this->registry.RegisterProvider(&second);

    const struct
    {
        const char* name;
        const char* ident; // nullptr: no container
    } cases[] = {
        { "rec.abc", "first:payload" },
        { "rec.xyz", "second:payload" },
        { "rec.qqq", nullptr },
        { "abc", nullptr },
        { "", nullptr },
    };
    // The checksum covers the raw payload, not the prefixed text that the fake format puts in
    // identCode.
    const QString md5
        = QString::fromLatin1(QCryptographicHash::hash("payload", QCryptographicHash::Md5).toHex());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto container = this->lookup(QString::fromUtf8(c.name));
        if (c.ident == nullptr) {
            EXPECT_EQ(container, nullptr);
            continue;
        }
        ASSERT_NE(container, nullptr);
        EXPECT_TRUE(container->canLoad());
        const ECGDocument document = container->LoadDocument();
        EXPECT_EQ(document.identCode(), QString::fromUtf8(c.ident));
        EXPECT_EQ(document.importedFileChecksum(), md5);
    }
    // Two rows yield a container and each loads once, so neither the lookup nor canLoad may read
    // the record.
    EXPECT_EQ(first.deserializeCalls + second.deserializeCalls, 2);
}

// A format that can neither read nor write still gets a container for its name; its abilities only
// show in canSave and in the list of schemes.
TYPED_TEST(ContainerProviderTest, LookupIgnoresWhatTheFormatCanDo)
{
    ASSERT_TRUE(this->dir.isValid());
    FakeRecordFormat inert("Inert (*.nop)", { "nop" }, false, false);
    this->registry.RegisterProvider(&inert);

    const auto container = this->lookup("rec.nop");
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->canSave());
    EXPECT_TRUE(this->registry.GetsupportedSchemes(true, true).isEmpty());
}

TYPED_TEST(ContainerProviderTest, SchemesFollowRegistrationOrderAndTheAskedDirection)
{
    FakeRecordFormat main("Main (*.m1 *.m2)", { "m1", "m2" }, true, true);
    FakeRecordFormat single("Single (*.x)", { "x" }, true, false);
    FakeRecordFormat writer("Writer (*.w)", { "w" }, false, true);
    FakeRecordFormat triple("Triple (*.z)", { "z" }, true, false);
    FakeRecordFormat old("Old (*.o)", { "o" }, true, false);
    for (ECGFileFormatBase* format : { static_cast<ECGFileFormatBase*>(&main),
             static_cast<ECGFileFormatBase*>(&single), static_cast<ECGFileFormatBase*>(&writer),
             static_cast<ECGFileFormatBase*>(&triple), static_cast<ECGFileFormatBase*>(&old) })
        this->registry.RegisterProvider(format);

    // Asking for both directions gives the union: the read-only Single and the write-only Writer
    // are both listed. Asking for neither gives an empty list, not everything.
    const struct
    {
        bool read;
        bool write;
        QStringList schemes;
    } cases[] = {
        { true, false, { "Main (*.m1 *.m2)", "Single (*.x)", "Triple (*.z)", "Old (*.o)" } },
        { false, true, { "Main (*.m1 *.m2)", "Writer (*.w)" } },
        { true, true,
            { "Main (*.m1 *.m2)", "Single (*.x)", "Writer (*.w)", "Triple (*.z)", "Old (*.o)" } },
        { false, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "read " << c.read << " write " << c.write);
        EXPECT_EQ(this->registry.GetsupportedSchemes(c.read, c.write), c.schemes);
    }
}

TYPED_TEST(ContainerProviderTest, SecondFormatWithARegisteredFilterTextIsNotAdded)
{
    ASSERT_TRUE(this->dir.isValid());
    FakeRecordFormat original("Records (*.abc)", { "abc" }, true, false, "original:");
    FakeRecordFormat other("Other (*.oth)", { "oth" }, true, false, "other:");
    // Same filter text as the first format, but it also accepts "dup" and can write, so any trace
    // of it would show in the checks below.
    FakeRecordFormat lookalike("Records (*.abc)", { "abc", "dup" }, true, true, "lookalike:");
    this->registry.RegisterProvider(&original);
    this->registry.RegisterProvider(&other);
    this->registry.RegisterProvider(&lookalike);
    this->registry.RegisterProvider(&original);
    this->registry.RegisterProvider(nullptr);

    EXPECT_EQ(this->registry.GetsupportedSchemes(true, true),
        QStringList({ "Records (*.abc)", "Other (*.oth)" }));
    // Only the lookalike could write, so an empty list proves that its abilities were not merged
    // into the original.
    EXPECT_TRUE(this->registry.GetsupportedSchemes(false, true).isEmpty());

    const auto container = this->lookup("rec.abc");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->LoadDocument().identCode(), "original:payload");
    EXPECT_EQ(this->lookup("rec.dup"), nullptr);
}

// A null format is ignored, so the registry still counts as empty for all four combinations of
// directions.
TYPED_TEST(ContainerProviderTest, EmptyRegistryAnswersNothing)
{
    ASSERT_TRUE(this->dir.isValid());
    this->registry.RegisterProvider(nullptr);
    for (const bool read : { false, true }) {
        for (const bool write : { false, true })
            EXPECT_TRUE(this->registry.GetsupportedSchemes(read, write).isEmpty());
    }
    EXPECT_EQ(this->lookup("rec.iecg"), nullptr);
    EXPECT_EQ(this->lookup(""), nullptr);
}

// Uses the process-wide instances and registers nothing on them, since a format added here would
// stay for later tests. Having no parent means that no other QObject deletes them.
TEST(ContainerProviderInstanceTest, EachKindHasOneParentlessRegistry)
{
    FSContainerProvider* files = FSContainerProvider::Instance();
    DeviceContainerProvider* devices = DeviceContainerProvider::Instance();
    ASSERT_NE(files, nullptr);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(FSContainerProvider::Instance(), files);
    EXPECT_EQ(DeviceContainerProvider::Instance(), devices);
    EXPECT_EQ(files->parent(), nullptr);
    EXPECT_EQ(devices->parent(), nullptr);
}

} // namespace
