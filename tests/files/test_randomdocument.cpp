/*
 * Checks that ECGDocument::generateRandom builds its documents from the demo record in the
 * resources, through whatever format the shared FSContainerProvider knows. The two tests depend on
 * their order: the first needs a registry without the main format, and the second registers it
 * there.
 */
#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "support/logcapture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A Qt resource path, readable only once initDemoRecord has run.
const QString demoPath = QStringLiteral(":/files/demo/checker9.iecg");

} // namespace

// Outside any namespace, as the resource macro's declaration needs.
static void initDemoRecord()
{
    Q_INIT_RESOURCE(demorecord);
}

// Without a registered format the demo record cannot be read: a default
// record and a debug line. (Only while nothing in this program has
// registered the main format yet.)
TEST(RandomDocument, WithoutAFormatTheRecordIsEmpty)
{
    initDemoRecord();
    // A null container means that no registered format takes the path.
    std::unique_ptr<ECGDocumentContainer> probe(
        FSContainerProvider::Instance()->GetDocumentContainer(demoPath));
    if (probe)
        GTEST_SKIP() << "the main format is already registered in this program";
    LogCapture log;
    const ECGDocument document = ECGDocument::generateRandom();
    EXPECT_TRUE(document.isEmpty());
    EXPECT_TRUE(document.ecgIndex().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("no record format reads")));
}

TEST(RandomDocument, KeepsTheDemoSamplesWithANewPatientDeviceAndIdent)
{
    initDemoRecord();
    FSContainerProvider::Instance()->RegisterProvider(NelvoFileFormat::instance());
    LogCapture quiet;
    std::unique_ptr<ECGDocumentContainer> container(
        FSContainerProvider::Instance()->GetDocumentContainer(demoPath));
    ASSERT_TRUE(container);
    const ECGDocument demo = container->LoadDocument();
    // Also keeps the sample comparison below from passing on two empty arrays.
    ASSERT_EQ(demo.constSampleArray().numECGSamples(), 6000);

    const QRegularExpression identForm(QStringLiteral("^D00000001-\\d{5}$"));
    // The fixed seed makes the run repeatable. The generator is passed by pointer, so each round
    // goes on from where the last one stopped.
    QRandomGenerator generator(4);
    for (int i = 0; i < 3; ++i) {
        const ECGDocument random = ECGDocument::generateRandom(&generator);
        EXPECT_TRUE(random.constSampleArray().samples() == demo.constSampleArray().samples());
        EXPECT_TRUE(random.ecgIndex().ecgId().isNull());
        // The prefix is fixed; only the five digits after the hyphen may vary.
        EXPECT_TRUE(identForm.match(random.ecgIndex().ecgIdent()).hasMatch())
            << random.ecgIndex().ecgIdent().toStdString();
        EXPECT_EQ(random.identCode(), random.ecgIndex().ecgIdent());
        EXPECT_TRUE(random.deviceRecord().serial().startsWith(QStringLiteral("C02")));
        EXPECT_FALSE(random.patientRecord().familyName().isEmpty());
        EXPECT_TRUE(random.study() == demo.study());
    }
}
