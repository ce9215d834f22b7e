// The whole program in-process, started and ended as main does, over a
// temporary root: the demo device is connected, monitored and recorded by the
// window's commands; the stored recording is reopened from the database
// browser, analysed and exported; closing the window ends the program, and
// the database file read afterwards holds the recording. Nothing is probed
// and nothing is sent: no serial ports, no network interfaces, no Bluetooth
// LE adapter, every datagram refused. Dialogs are answered by the window's
// prompts seam. The shut-down deletes the database singletons, so this
// program holds one test.

#include "app/applicationshell.h"
#include "app/mainwindow.h"
#include "app/mainwindowprompts.h"
#include "database/ecgdbdocumentcontainer.h"
#include "devices/defaultdevicemanager.h"
#include "devices/democompounddevice.h"
#include "devices/packet/blediscoveryagent.h"
#include "devices/packet/blegattfactory.h"
#include "devices/packet/networkinterfacelist.h"
#include "devices/packet/udpsendguard.h"
#include "devices/serialportlist.h"
#include "dialogs/databrowserdialog.h"
#include "files/filedocumentcontainer.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "settings/environmentsettingssource.h"
#include "viewmodels/applicationcommandvm.h"

#include "support/dicomtestreader.h"
#include "support/programfixture.h"
#include "support/programsettings.h"
#include "support/wfdbtestreader.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A computer without a Bluetooth LE adapter: discovery never finds a device.
class AbsentAdapterAgent : public BleDiscoveryAgent
{
public:
    using BleDiscoveryAgent::BleDiscoveryAgent;
    bool isActive() const override { return false; }
    void start() override { QTimer::singleShot(0, this, [this] { emit errorOccurred(QStringLiteral("no adapter")); }); }
    void stop() override { }
};

// Save names from a list, the browser driven to open its first row, every
// other dialog rejected; the warnings and dialogs seen are kept.
class SmokePrompts : public MainWindowPrompts
{
public:
    QStringList saveNames;
    QStringList warnings;
    QStringList dialogs;

    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }
    QMessageBox::StandardButton warning(QWidget*, const QString& title, const QString& text,
        QMessageBox::StandardButtons) override
    {
        warnings << title + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton information(QWidget*, const QString& title, const QString& text,
        QMessageBox::StandardButtons) override
    {
        warnings << title + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
        QMessageBox::StandardButtons) override
    {
        warnings << title + QLatin1Char('|') + text;
        return QMessageBox::No;
    }
    // The analysed record's edits are not kept when the window closes.
    QMessageBox::StandardButton askToSaveChanges(QWidget*, const QString&) override
    {
        ++saveChangesQuestions;
        return QMessageBox::Discard;
    }
    int saveChangesQuestions = 0;
    int runModal(QDialog& dialog) override
    {
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        auto* browser = qobject_cast<DataBrowserDialog*>(&dialog);
        if (!browser)
            return QDialog::Rejected;
        browser->show();
        auto* table = browser->findChild<QTableView*>();
        if (!table || !QTest::qWaitFor([&] { return table->model() && table->model()->rowCount() > 0; }, 15000))
            return QDialog::Rejected;
        browser->onCustomContextMenuRequested(table->visualRect(table->model()->index(0, 1)).center());
        for (QAction* action : browser->menu()->actions()) {
            if (action->text() == QStringLiteral("Открыть"))
                action->trigger();
        }
        browser->menu()->hide();
        return browser->result();
    }
};

int hardwareBeats(const ECGDocument& record)
{
    int beats = 0;
    for (const RecordedSample& sample : record.constSampleArray().samples())
        beats += sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat) ? 1 : 0;
    return beats;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct StoredRow {
    QString ident;
    QString storageFilePath;
};

QList<StoredRow> storedRows(const QString& databaseFile)
{
    QList<StoredRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("afterwards"));
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT Ident, StorageFilePath FROM Ecg"), db);
            while (query.next())
                rows << StoredRow { query.value(0).toString(), query.value(1).toString() };
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("afterwards"));
    return rows;
}

// The program over a computer without serial ports, network interfaces or a
// Bluetooth LE adapter, whose datagrams go nowhere.
class ProgramSmoke : public ProgramFixture
{
protected:
    // The program ends before its seams are lifted.
    ~ProgramSmoke() override { shell.shutDown(0); }

    SerialPortList::ScopedOverride noPorts { QStringList {} };
    NetworkInterfaceList::ScopedOverride noInterfaces { QList<NetworkInterfaceList::Interface> {} };
    UdpSendGuard::ScopedOverride noDatagrams { [](const QHostAddress&, quint16) { return false; } };
    BleGattFactory::ScopedOverride noAdapter {
        [](const QBluetoothDeviceInfo&, QObject*) { return nullptr; },
        [](QObject* parent) { return new AbsentAdapterAgent(parent); }
    };
};

TEST_F(ProgramSmoke, RecordsReopensAnalysesExportsAndStoresTheDemoDevicesRecording)
{
    // Stored before the program reads its settings: no calibration is offered.
    programsettings::storeCalibratedScreen();

    SmokePrompts* prompts = startProgramWith<SmokePrompts>();
    ASSERT_NE(prompts, nullptr);
    programsettings::useRecordSettings(RecordDurationMode::Duration10Sec, 0);
    ApplicationCommandVM* commands = shell.commands();
    ECGDocumentEditor* editor = ECGDocumentEditor::Instance();
    DefaultDeviceManager* manager = DefaultDeviceManager::instance();
    SampleRecorder* recorder = SampleRecorder::instance();
    const auto command = [&](commandtype_s number) {
        QAction* action = commands->GetCommandAction(number);
        ASSERT_TRUE(QTest::qWaitFor([&] { return action->isEnabled(); }, 30000))
            << "command " << static_cast<int>(number) << " stays disabled";
        action->trigger();
    };

    // 1. Connect the demo device, monitor, record ten seconds.
    command(commandtype_s::CommandConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isDeviceConnected(); }, 60000));
    auto* demo = qobject_cast<DemoCompoundDevice*>(manager->connectedDevice());
    ASSERT_NE(demo, nullptr);
    QMetaObject::invokeMethod(demo, [demo] { demo->setTickInterval(2); }, Qt::BlockingQueuedConnection);
    command(commandtype_s::CommandPlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->isMonitoring(); }));
    command(commandtype_s::CommandRecord);
    ASSERT_TRUE(recorder->isRecording());

    // 2. The stored recording reaches the editor.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !recorder->isMonitoring() && dynamic_cast<ECGDBDocumentContainer*>(editor->currentContainer()); },
        120000));
    const ECGDocument recorded = *editor->currentDocument();
    const QString ident = recorded.ecgIndex().ecgIdent();
    const int samples = recorded.constSampleArray().numECGSamples();
    ASSERT_FALSE(ident.isEmpty());
    EXPECT_FALSE(recorded.ecgIndex().ecgId().isNull());
    EXPECT_GE(samples, 10 * recorded.samplingFrequency());
    EXPECT_LT(samples, 11 * recorded.samplingFrequency());

    // 3. A new record, then the recording opened again from the browser.
    command(commandtype_s::CommandNewFile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isEmpty(); }));
    command(commandtype_s::CommandShowDatabase);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isEmpty(); }, 15000));
    EXPECT_EQ(editor->currentDocument()->ecgIndex().ecgIdent(), ident);
    EXPECT_EQ(editor->currentDocument()->constSampleArray().numECGSamples(), samples);

    // 4. The analysis applies without an error box; its QRS count agrees
    // with the device's beat marks.
    const int beats = hardwareBeats(*editor->currentDocument());
    ASSERT_GT(beats, 5);
    command(commandtype_s::CommandRecalculation);
    EXPECT_NEAR(editor->getGlobalNumQRS(ECGParameterSource::AUTO), beats, 2);

    // 5. The MIT-BIH pair and the DICOM file, read back.
    const QString header = m_dir.filePath(QStringLiteral("smoke.hea"));
    const QString dicom = m_dir.filePath(QStringLiteral("smoke.dcm"));
    prompts->saveNames = QStringList { header, dicom };
    command(commandtype_s::CommandExportMITBIH);
    command(commandtype_s::CommandExportDICOM);

    wfdbtest::Record wfdb;
    QString error;
    ASSERT_TRUE(wfdbtest::parseHeader(contents(header), wfdb, error)) << error.toStdString();
    EXPECT_EQ(wfdb.sampleCount, samples);
    EXPECT_EQ(wfdb.frequency, recorded.samplingFrequency());
    std::vector<std::vector<int>> values;
    const auto read = [&](const QString& name) { return contents(m_dir.filePath(name)); };
    ASSERT_TRUE(wfdbtest::readFormat16(wfdb, read, values, error))
        << error.toStdString();
    ASSERT_GE(values.size(), 12u);
    const QVector<RecordedSample>& stored = editor->currentDocument()->constSampleArray().samples();
    int sameLeadI = 0;
    for (int i = 0; i < samples; ++i)
        sameLeadI += values[0][i] == stored[i].ecgSample[ECGChannelNames::I] ? 1 : 0;
    EXPECT_EQ(sameLeadI, samples) << "lead I is written as recorded";

    const dicomtest::Reader reader(contents(dicom));
    ASSERT_TRUE(reader.ok());
    using dicomtest::tag;
    EXPECT_EQ(qFromLittleEndian<quint32>(reader.all(tag(0x003A, 0x0010)).value(0).value.constData()),
        static_cast<quint32>(samples));
    const quint16 channels = qFromLittleEndian<quint16>(reader.all(tag(0x003A, 0x0005)).value(0).value.constData());
    EXPECT_GE(channels, 12);
    EXPECT_EQ(reader.all(tag(0x5400, 0x1010)).value(0).value.size(), samples * channels * 2);
    EXPECT_TRUE(prompts->warnings.isEmpty()) << prompts->warnings.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(prompts->dialogs, QStringList { "DataBrowserDialog" });

    // 6. Closing the window ends the program with 0; the database holds the
    // recording's row and its record file.
    EXPECT_EQ(runAndClose(), 0);

    const QString database = m_dir.filePath(QStringLiteral("database"));
    const QList<StoredRow> rows = storedRows(database + QStringLiteral("/ECG.sqlite"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].ident, ident);
    QString recordFile;
    QDirIterator files(database, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = files.next();
        if (name.endsWith(rows[0].storageFilePath))
            recordFile = name;
    }
    ASSERT_FALSE(recordFile.isEmpty()) << rows[0].storageFilePath.toStdString();
    NelvoFileFormat format;
    const ECGDocument fromFile = FileDocumentContainer(recordFile, &format).LoadDocument();
    EXPECT_EQ(fromFile.constSampleArray().numECGSamples(), samples);
}

} // namespace
