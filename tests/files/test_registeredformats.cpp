/*
 * Fills a file registry and a device registry with the same four kinds of format and checks which
 * format each picks for a name. It then saves a record through a file container and loads it
 * twice, from the disk and from the same bytes in memory. Both ways must give the same checksum
 * and a document equal to the one saved.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "files/devicecontainerprovider.h"
#include "files/eclegacyfileformat.h"
#include "files/ecxfileformat.h"
#include "files/eczfileformat.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/inmemorydocumentcontainer.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "support/randomecgdocument.h"

namespace {

const QString kMainScheme = QString::fromUtf8("Файлы ЭКГ Nelvo (*.vecg *.decg *.gecg *.iecg)");
const QString kOldScheme = QString::fromUtf8("Файлы старого формата (*.ecg)");
const QString kEcxScheme = QString::fromUtf8("Файлы Зелк (*.ecx)");
const QString kEczScheme = QString::fromUtf8("Файлы Паск (*.ecz)");

// A file that cannot be opened gives an empty array, so callers have to check for that before
// using the bytes.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The registries as the application fills them at start-up: the main
// format, then the two device memory file readers, then the old files.
class RegisteredFormatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The casts give the braced list a single element type, without which the loop does not
        // compile. The order of the list is the order the schemes are expected in later.
        for (ECGFileFormatBase* format :
            { static_cast<ECGFileFormatBase*>(NelvoFileFormat::instance()),
                static_cast<ECGFileFormatBase*>(&ecx), static_cast<ECGFileFormatBase*>(&ecz),
                static_cast<ECGFileFormatBase*>(&legacy) })
            files.RegisterProvider(format);
        // The main format is a separate object here, deviceMain, while the file registry holds the
        // shared instance. Comparing pointers can therefore tell which registry a container came
        // from.
        for (ECGFileFormatBase* format :
            { static_cast<ECGFileFormatBase*>(&deviceMain), static_cast<ECGFileFormatBase*>(&ecx),
                static_cast<ECGFileFormatBase*>(&ecz), static_cast<ECGFileFormatBase*>(&legacy) })
            devices.RegisterProvider(format);
    }

    // Deletes the directory and the saved record when the fixture is destroyed.
    QTemporaryDir dir;
    // The registries receive plain pointers to these formats. Members are destroyed in reverse
    // order, so the formats must stay declared before the registries to outlive them.
    NelvoFileFormat deviceMain;
    ECXFileFormat ecx;
    ECZFileFormat ecz;
    ECLegacyFileFormat legacy;
    FSContainerProvider files;
    DeviceContainerProvider devices;
};

TEST_F(RegisteredFormatsTest, RegistriesListAndChooseTheFormatsInStartUpOrder)
{
    for (const QStringList& schemes :
        { files.GetsupportedSchemes(true, false), devices.GetsupportedSchemes(true, false) })
        EXPECT_EQ(schemes, QStringList({ kMainScheme, kEcxScheme, kEczScheme, kOldScheme }));
    // With the two flags swapped only the main format is listed, and with both false nothing is.
    EXPECT_EQ(files.GetsupportedSchemes(false, true), QStringList { kMainScheme });
    EXPECT_TRUE(files.GetsupportedSchemes(false, false).isEmpty());

    // The extension decides, whatever its letter case and the directory before it. Only the last
    // extension counts, so "a.iecg.bak" finds nothing, and neither does a bare "ecg" without a
    // dot.
    const struct
    {
        const char* name;
        ECGFileFormatBase* fileFormat; // expected in the file registry
        ECGFileFormatBase* deviceFormat; // expected in the device registry
    } cases[] = {
        { "/data/a.IECG", NelvoFileFormat::instance(), &deviceMain },
        { "x.vecg", NelvoFileFormat::instance(), &deviceMain },
        { "MEM0001.ECX", &ecx, &ecx },
        { "mem0002.ecz", &ecz, &ecz },
        { "old.ecg", &legacy, &legacy },
        { "a.iecg.bak", nullptr, nullptr },
        { "ecg", nullptr, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ECGDocumentContainer> file(files.GetDocumentContainer(c.name));
        const std::unique_ptr<ECGDocumentContainer> memory(
            devices.GetDocumentContainer(c.name, "bytes"));
        // Both registries must refuse the name. The row ends here because the type checks below
        // need real containers.
        if (c.fileFormat == nullptr) {
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(memory, nullptr);
            continue;
        }
        // dynamic_cast gives null both for a missing container and for one of another type, so the
        // two assertions below cover either case.
        const auto* onDisk = dynamic_cast<FileDocumentContainer*>(file.get());
        const auto* inMemory = dynamic_cast<InMemoryDocumentContainer*>(memory.get());
        ASSERT_NE(onDisk, nullptr);
        ASSERT_NE(inMemory, nullptr);
        EXPECT_EQ(onDisk->format(), c.fileFormat);
        // The path must come back as it was given, with "MEM0001.ECX" still in upper case.
        EXPECT_EQ(onDisk->path(), QString::fromUtf8(c.name));
        EXPECT_EQ(inMemory->format(), c.deviceFormat);
        EXPECT_EQ(inMemory->bytes(), "bytes");
    }
}

TEST_F(RegisteredFormatsTest, RecordFileRoundTripThroughTheContainers)
{
    const QString path = dir.filePath("record.iecg");
    const ECGDocument original
        = randomrecord::makeDocument(31, LeadSystemConversion(ECGLeadSystems::Standard, true));
    // Differs from the original in its lead system, Cabrera against Standard, so the lead system
    // check below would notice if this first save had survived the second.
    const ECGDocument replacement
        = randomrecord::makeDocument(32, LeadSystemConversion(ECGLeadSystems::Cabrera, true), 40);

    const std::unique_ptr<ECGDocumentContainer> writer(files.GetDocumentContainer(path));
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->canSave());
    writer->SaveDocument(replacement);
    writer->SaveDocument(original); // replaces the whole earlier file

    // Read directly from the disk, so the expected checksum does not depend on the containers
    // under test.
    const QByteArray bytes = readFile(path);
    ASSERT_FALSE(bytes.isEmpty());
    const QString md5
        = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());

    const std::unique_ptr<ECGDocumentContainer> reader(files.GetDocumentContainer(path));
    // Only the extension of this name matters for choosing the format; the content comes from the
    // bytes.
    const std::unique_ptr<ECGDocumentContainer> download(
        devices.GetDocumentContainer("record.iecg", bytes));
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(download, nullptr);
    // Asked for before LoadDocument, so a container has to know the checksum without having loaded
    // the document.
    EXPECT_EQ(reader->importedChecksum(), md5);
    EXPECT_EQ(download->importedChecksum(), md5);

    for (ECGDocumentContainer* container : { reader.get(), download.get() }) {
        const ECGDocument loaded = container->LoadDocument();
        EXPECT_EQ(loaded.importedFileChecksum(), md5);
        EXPECT_EQ(loaded.leadSystem().leadSystemType(), ECGLeadSystems::Standard);
        EXPECT_EQ(loaded.sampleArray().numECGSamples(), original.sampleArray().numECGSamples());
        EXPECT_EQ(loaded.patientRecord().familyName(), original.patientRecord().familyName());
        EXPECT_EQ(loaded.identCode(), original.identCode());
        const DocumentCheckResult check = loaded.checkCompare(original);
        // Reports each difference as a failure of its own, with its code and message, instead of a
        // single "not equal".
        for (const DocumentCheckError& error : check.errors())
            ADD_FAILURE() << error.code() << " " << error.message().toStdString();
    }
}

} // namespace
