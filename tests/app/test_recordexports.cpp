// The exports of the editor's record, the record-format self-test and the
// settings and about boxes.

#include "app/recordexports.h"
#include "app/filedialogfolders.h"
#include "app/mainwindow.h"

#include "dialogs/aboutdialog.h"
#include "dialogs/settingsdialog.h"
#include "files/mitbihfileexporter.h"
#include "reports/printform.h"
#include "session/ecgdocumenteditor.h"
#include "settings/environmentsettingssource.h"
#include "settings/uisettings.h"
#include "settings/usersettings.h"
#include "settings/usersettingsmanager.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/commandtype_s.h"

#include "support/heldrecord.h"
#include "fulldisk.h"
#include "scriptedprompts.h"

#include "support/dicomtestreader.h"
#include "support/logcapture.h"
#include "support/programfixture.h"
#include "support/programsettings.h"
#include "support/randomecgdocument.h"
#include "support/systemwritefailure.h"
#include "support/unwritablefolder.h"
#include "support/urlcatcher.h"
#include "support/wfdbtestreader.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPushButton>
#include <QAction>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The box of an export that could not be written: the file, and the
// system's reason, when there is one, on a line of its own.
QString notSaved(const QString& file, const QString& reason = QString())
{
    const QString text = QStringLiteral("Ошибка|Невозможно сохранить файл %1").arg(file);
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

// Stands in for the print form: the test says which of its signals it
// emits while the dialog runs.
class FakePrintForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE QString errorText() const { return QStringLiteral("принтер недоступен"); }
signals:
    void succeeded();
    void cancelled();
    void failed();
};

class RecordExportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        record = randomrecord::makeDocument(21, LeadSystemConversion(ECGLeadSystems::Standard, true), 400);
        editor.LoadDocument(new HeldRecord(record));
        // The user lets earlier exports be replaced unless a test says not.
        prompts.confirmAnswer = QMessageBox::Yes;
        RecordExports::Host host;
        host.window = &window;
        host.prompts = [this] { return &prompts; };
        host.editor = &editor;
        host.folders = &folders;
        host.printForm = [this](const ECGDocument&, const QString& fileName) {
            printedTo = fileName;
            form = new FakePrintForm;
            return form.data();
        };
        exports = std::make_unique<RecordExports>(host);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray contents(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
    ECGDocument record;
    ECGDocumentEditor editor { nullptr };
    QWidget window;
    ScriptedPrompts prompts;
    FileDialogFolders folders;
    QString printedTo;
    QPointer<FakePrintForm> form;
    std::unique_ptr<RecordExports> exports;
};

TEST_F(RecordExportsTest, MitbihHeaderAndSignalsGoWhereTheNameSays)
{
    struct Case {
        const char* chosen;
        const char* header;
        const char* record; // the record name, which the signal file takes
    };
    const Case cases[] = {
        { "rec.b.hea", "rec_b.hea", "rec_b" }, // a WFDB record name has no dots
        { "rec", "rec.hea", "rec" }, // a name without a suffix gets ".hea"
        { "rec.dat", "rec.hea", "rec" },
    };
    MITBIHFileExporter reference;
    const QByteArray data = reference.dataContents(record);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString signalFile = QString::fromLatin1(c.record) + QStringLiteral(".dat");
        // Earlier files of these names are overwritten (the user lets them).
        write(QString::fromLatin1(c.header), "old header");
        write(signalFile, "old signals");
        prompts.saveName = path(QString::fromLatin1(c.chosen));
        exports->exportMITBIH();
        EXPECT_TRUE(prompts.boxes.isEmpty());

        wfdbtest::Record header;
        QString error;
        ASSERT_TRUE(wfdbtest::parseHeader(contents(QString::fromLatin1(c.header)), header, error))
            << error.toStdString();
        EXPECT_EQ(header.name, QString::fromLatin1(c.record));
        ASSERT_GT(header.signalCount, 0);
        for (const wfdbtest::SignalSpec& signal : header.channels)
            EXPECT_EQ(signal.fileName, signalFile);
        EXPECT_EQ(contents(signalFile), data);
        std::vector<std::vector<int>> values;
        EXPECT_TRUE(wfdbtest::readFormat16(header, [this](const QString& name) { return contents(name); }, values,
                                           error))
            << error.toStdString();
        // Read back, the signal described as lead I ("MLI") holds the
        // record's lead I.
        const int signalI = [&] {
            for (int k = 0; k < header.channels.size(); ++k)
                if (header.channels[k].description.trimmed() == QStringLiteral("MLI"))
                    return k;
            return -1;
        }();
        ASSERT_GE(signalI, 0);
        ASSERT_LT(static_cast<std::size_t>(signalI), values.size());
        std::vector<int> leadI = record.constSampleArray().ReadLSChannel(ECGChannelNames::I);
        for (int& v : leadI)
            v = qBound(-32767, v, 32767);
        EXPECT_EQ(values[static_cast<std::size_t>(signalI)], leadI);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
}

// Names typed without a suffix get the export's own; each kind of export
// starts in the user's home folder, then in the folder last used for it.
TEST_F(RecordExportsTest, ExportNamesGetTheirSuffixAndDialogsStartWhereTheKindWasLastSaved)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("pdf"))));
    prompts.modal = [this](QDialog&) {
        emit form->cancelled();
        return int(QDialog::Rejected);
    };
    prompts.saveName = path(QStringLiteral("pdf/report1"));
    exports->exportPDF();
    EXPECT_EQ(printedTo, path(QStringLiteral("pdf/report1.pdf")));
    prompts.saveName = path(QStringLiteral("pdf/report2.PDF"));
    exports->exportPDF();
    EXPECT_EQ(printedTo, path(QStringLiteral("pdf/report2.PDF")));

    prompts.saveName = path(QStringLiteral("heart"));
    exports->exportDICOM();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("heart.dcm"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("heart"))));

    prompts.saveName.clear();
    exports->exportMITBIH();
    exports->exportPDF();
    exports->exportDICOM();
    EXPECT_EQ(prompts.folders,
        (QStringList { QDir::homePath(), QFileInfo(path(QStringLiteral("pdf/x"))).absolutePath(), QDir::homePath(),
            QDir::homePath(), QFileInfo(path(QStringLiteral("pdf/x"))).absolutePath(),
            QFileInfo(path(QStringLiteral("x"))).absolutePath() }));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(RecordExportsTest, UnwritableTargetsWarnAndEarlierFilesStayWhole)
{
    // A path through a plain file: the box gives the system's reason, one
    // box for the MIT-BIH pair.
    write(QStringLiteral("plain"), "x");
    const QString reason = systemWriteFailure(path(QStringLiteral("plain/rec.hea")));
    ASSERT_FALSE(reason.isEmpty());
    prompts.saveName = path(QStringLiteral("plain/rec.hea"));
    exports->exportMITBIH();
    EXPECT_EQ(prompts.boxes, QStringList { notSaved(path("plain/rec.hea"), systemReason(ENOTDIR)) });

    prompts.boxes.clear();
    prompts.saveName = path(QStringLiteral("plain/rec.dcm"));
    exports->exportDICOM();
    EXPECT_EQ(prompts.boxes, QStringList { notSaved(path("plain/rec.dcm"), reason) });
    EXPECT_EQ(contents(QStringLiteral("plain")), QByteArray("x"));

    // A record without an ECG channel gives no DICOM contents: the earlier
    // file stays as it was, and there is no system's reason to give.
    write(QStringLiteral("old.dcm"), "earlier export");
    editor.NewDocument();
    prompts.boxes.clear();
    prompts.saveName = path(QStringLiteral("old.dcm"));
    exports->exportDICOM();
    EXPECT_EQ(prompts.boxes, QStringList { notSaved(path("old.dcm")) });
    EXPECT_EQ(contents(QStringLiteral("old.dcm")), QByteArray("earlier export"));
}

// Half an MIT-BIH pair is of no use: when one of the two cannot be written,
// neither new file is left, and an earlier pair stays as it was.
TEST_F(RecordExportsTest, AnMitbihPairIsWrittenWholeOrNotAtAll)
{
    // A folder in the signal file's place: the header is not left either.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("rec.dat"))));
    prompts.saveName = path(QStringLiteral("rec.hea"));
    exports->exportMITBIH();
    EXPECT_EQ(prompts.boxes, QStringList { notSaved(path("rec.dat"), systemReason(EISDIR)) });
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("rec.hea"))));

    // An earlier header, replaced after the question, stays as it was.
    write(QStringLiteral("rec.hea"), "old header");
    prompts.boxes.clear();
    exports->exportMITBIH();
    EXPECT_EQ(prompts.confirmations.size(), 1);
    EXPECT_EQ(prompts.boxes, QStringList { notSaved(path("rec.dat"), systemReason(EISDIR)) });
    EXPECT_EQ(contents(QStringLiteral("rec.hea")), QByteArray("old header"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("rec.dat"), QStringLiteral("rec.hea") }))
        << "no temporary file is left";

    // Once the way is free, both are written.
    ASSERT_TRUE(QDir(path(QStringLiteral("rec.dat"))).removeRecursively());
    prompts.boxes.clear();
    exports->exportMITBIH();
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_EQ(contents(QStringLiteral("rec.dat")), MITBIHFileExporter().dataContents(record));
    EXPECT_TRUE(contents(QStringLiteral("rec.hea")).startsWith("rec "));
}

// The signal file cannot go in over an earlier pair, and the earlier header
// cannot be put back over the new one: the box says so, with each reason,
// under the failure of the signal file.
TEST_F(RecordExportsTest, AnEarlierHeaderThatCannotBePutBackIsNamedInTheBox)
{
    RecordExports::Host host;
    host.window = &window;
    host.prompts = [this] { return &prompts; };
    host.editor = &editor;
    int renames = 0;
    host.pairFault = [&renames](const char* call) {
        if (qstrcmp(call, "rename") == 0 && ++renames == 2)
            return ENOSPC;
        return qstrcmp(call, "restore") == 0 ? EROFS : 0;
    };
    RecordExports failing(host);
    write(QStringLiteral("rec.hea"), "old header");
    write(QStringLiteral("rec.dat"), "old signals");
    prompts.saveName = path(QStringLiteral("rec.hea"));
    failing.exportMITBIH();
    EXPECT_EQ(prompts.boxes,
        QStringList { notSaved(path("rec.dat"), systemReason(ENOSPC)) + QLatin1Char('\n')
            + QStringLiteral("Файл %1 не удалось вернуть в прежнее состояние\n").arg(path("rec.hea"))
            + systemReason(EROFS) });
    EXPECT_EQ(contents(QStringLiteral("rec.dat")), QByteArray("old signals"));
    EXPECT_TRUE(contents(QStringLiteral("rec.hea")).startsWith("rec "));

    // Put back, the earlier pair is whole and the box names only the failure.
    host.pairFault = [&renames](const char* call) { return qstrcmp(call, "rename") == 0 && ++renames == 2 ? EIO : 0; };
    RecordExports putBack(host);
    write(QStringLiteral("rec.hea"), "old header");
    renames = 0;
    prompts.boxes.clear();
    putBack.exportMITBIH();
    EXPECT_EQ(prompts.boxes, QStringList { notSaved(path("rec.dat"), systemReason(EIO)) });
    EXPECT_EQ(contents(QStringLiteral("rec.hea")), QByteArray("old header"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("rec.dat"), QStringLiteral("rec.hea") }));
}

TEST_F(RecordExportsTest, ReadOnlyFilesInALockedFolderStayByteIdentical)
{
    // The header and the DICOM file may not be written, the signal file may:
    // each export is warned about once, with the system's reason, and the
    // MIT-BIH pair is written whole or not at all. New files cannot be made
    // in the folder at all.
    UnwritableFolder folder(dir.path());
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("rec.hea"), "old header"));
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("rec.dat"), "old signals"));
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("rec.dcm"), "old dicom"));
    for (const char* name : { "rec.hea", "rec.dcm" })
        ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath(QString::fromLatin1(name))).constData(), 0444), 0);
    const QString why = folder.lock();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QStringList expected;
    {
        const UnwritableFolder::SavingAccount account;
        const auto refused = [&](const char* name) {
            const QString file = folder.filePath(QString::fromLatin1(name));
            const QString reason = systemWriteFailure(file);
            EXPECT_FALSE(reason.isEmpty()) << name;
            expected.append(notSaved(file, reason));
        };
        prompts.saveName = folder.filePath(QStringLiteral("rec.hea"));
        exports->exportMITBIH();
        expected.append(notSaved(folder.filePath(QStringLiteral("rec.hea")), systemReason(EACCES)));
        prompts.saveName = folder.filePath(QStringLiteral("rec.dcm"));
        exports->exportDICOM();
        refused("rec.dcm");
        prompts.saveName = folder.filePath(QStringLiteral("new.hea"));
        exports->exportMITBIH();
        expected.append(notSaved(folder.filePath(QStringLiteral("new.hea")), systemReason(EACCES)));
        prompts.saveName = folder.filePath(QStringLiteral("new.dcm"));
        exports->exportDICOM();
        refused("new.dcm");
    }
    EXPECT_EQ(prompts.boxes, expected);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("new.hea"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("new.dcm"))));
    EXPECT_EQ(contents(QStringLiteral("locked/rec.hea")), QByteArray("old header"));
    EXPECT_EQ(contents(QStringLiteral("locked/rec.dcm")), QByteArray("old dicom"));
    EXPECT_EQ(contents(QStringLiteral("locked/rec.dat")), QByteArray("old signals"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("new.dat"))));
}

TEST_F(RecordExportsTest, DicomFileHoldsTheRecord)
{
    write(QStringLiteral("rec.dcm"), "old");
    prompts.saveName = path(QStringLiteral("rec.dcm"));
    exports->exportDICOM();
    EXPECT_TRUE(prompts.boxes.isEmpty());
    const QByteArray bytes = contents(QStringLiteral("rec.dcm"));
    ASSERT_GT(bytes.size(), 132);
    EXPECT_EQ(bytes.mid(128, 4), QByteArray("DICM"));
    // Twelve channels of every sample, interleaved; the first is lead I.
    const dicomtest::Reader reader(bytes);
    ASSERT_TRUE(reader.ok());
    const int samples = record.constSampleArray().numECGSamples();
    EXPECT_EQ(qFromLittleEndian<quint16>(reader.all(dicomtest::tag(0x003A, 0x0005)).value(0).value.constData()), 12);
    EXPECT_EQ(qFromLittleEndian<quint32>(reader.all(dicomtest::tag(0x003A, 0x0010)).value(0).value.constData()),
              static_cast<quint32>(samples));
    const QByteArray waveform = reader.all(dicomtest::tag(0x5400, 0x1010)).value(0).value;
    ASSERT_EQ(waveform.size(), samples * 12 * 2);
    const std::vector<int> leadI = record.constSampleArray().ReadLSChannel(ECGChannelNames::I);
    for (int i = 0; i < samples; ++i)
        ASSERT_EQ(qFromLittleEndian<qint16>(waveform.constData() + i * 24),
                  qBound(-32768, leadI[static_cast<std::size_t>(i)], 32767))
            << "sample " << i;
}

TEST_F(RecordExportsTest, PdfOpensTheWrittenFileOnlyAfterSuccess)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    struct Case {
        const char* outcome;
        bool fileWritten;
        int opened;
        QStringList boxes;
    };
    const Case cases[] = {
        { "succeeded", true, 1, {} },
        { "succeeded", false, 0, {} }, // sent to a printer: no file
        { "cancelled", true, 0, {} },
        { "failed", false, 0, { QStringLiteral("Ошибка|принтер недоступен") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outcome) + (c.fileWritten ? " with file" : ""));
        catcher.opened.clear();
        prompts.boxes.clear();
        QFile::remove(path(QStringLiteral("report.pdf")));
        prompts.saveName = path(QStringLiteral("report.pdf"));
        prompts.modal = [&](QDialog& dialog) {
            EXPECT_EQ(form->parentWidget(), &dialog);
            if (c.fileWritten)
                write(QStringLiteral("report.pdf"), "%PDF-1.4");
            QMetaObject::invokeMethod(form, c.outcome);
            return dialog.result();
        };
        exports->exportPDF();
        EXPECT_EQ(printedTo, prompts.saveName);
        EXPECT_EQ(catcher.opened.size(), c.opened);
        if (c.opened) {
            EXPECT_EQ(catcher.opened.first(), QUrl::fromLocalFile(prompts.saveName));
        }
        EXPECT_EQ(prompts.boxes, c.boxes);
        EXPECT_TRUE(form.isNull()) << "the form goes with its dialog";
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // A cancelled file dialog asks for no form.
    printedTo.clear();
    prompts.saveName.clear();
    exports->exportPDF();
    EXPECT_TRUE(printedTo.isEmpty());
}

// The real print form: opened from the PDF export with the file named, it
// prints into that file without the user choosing the target again.
TEST_F(RecordExportsTest, PdfExportOpensThePrintFormOnTheFileTarget)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path()); // the print options
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    RecordExports::Host host;
    host.window = &window;
    host.prompts = [this] { return &prompts; };
    host.editor = &editor;
    host.printForm = &RecordExports::defaultPrintForm;
    RecordExports real(host);
    prompts.saveName = path(QStringLiteral("report.pdf"));
    prompts.modal = [](QDialog& dialog) {
        auto* form = dialog.findChild<printform*>();
        EXPECT_NE(form, nullptr);
        if (form == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(form->selectedPrinter(), 3);
        auto* print = form->findChild<QPushButton*>(QStringLiteral("pushButton_print"));
        EXPECT_TRUE(print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton);
        return dialog.result();
    };
    real.exportPDF();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(contents(QStringLiteral("report.pdf")).startsWith("%PDF"));
    EXPECT_EQ(catcher.opened, QList<QUrl>({ QUrl::fromLocalFile(prompts.saveName) }));
}

TEST_F(RecordExportsTest, SelfTestLogsItsOutcomeAndLeavesNoTemporaryFile)
{
    {
        EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
        LogCapture log;
        exports->testFile();
        EXPECT_TRUE(log.contains(QStringLiteral("a document has been loaded: true\n")))
            << log.lines().join('|').toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("ERROR: ")));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("*.tmp") }, QDir::Files).isEmpty());

    // The temporary folder is a regular file: the save fails and is logged.
    write(QStringLiteral("plain"), "x");
    EnvironmentSettingsSource::ScopedPathRoot root(path(QStringLiteral("plain")));
    LogCapture log;
    exports->testFile();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: "))) << log.lines().join('|').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("a document has been loaded")));
    EXPECT_EQ(contents(QStringLiteral("plain")), QByteArray("x"));
}

TEST_F(RecordExportsTest, SettingsAndAboutRunThroughTheModalSeam)
{
    EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
    LogCapture log;
    exports->showSettingsDialog();
    exports->showAboutDialog();
    EXPECT_EQ(prompts.modalClasses, (QStringList { QStringLiteral("SettingsDialog"), QStringLiteral("AboutDialog") }));
    EXPECT_TRUE(log.contains(QStringLiteral("about dialog is now active")));
}

// Through the running program's window, in each interface language: a PDF
// report and an MIT-BIH pair that cannot be written each give one box with
// the system's reason under its first line, and no half pair is left.
struct WindowLanguage {
    const char* language;
    QString title;
    QString pdfNotWritten; // followed by the file's path
    QString notSaved;      // with the file's path for %1
    QString replace;       // with the file's name for %1
};

class ExportsInTheWindow : public ProgramFixture, public ::testing::WithParamInterface<WindowLanguage>
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        programsettings::storeCalibratedScreen();
        UserSettingsManager stored;
        UserSettings settings = stored.userSettings();
        settings.setUISettings(UISettings(QString::fromLatin1(GetParam().language)));
        stored.setUserSettings(settings);
        // The print form keeps its options here.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    void TearDown() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QByteArray contents(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_P(ExportsInTheWindow, AFailedExportGivesOneBoxWithTheSystemsReason)
{
    const WindowLanguage& c = GetParam();
    auto* prompts = startProgramOverOpenDatabase<ScriptedPrompts>();
    ASSERT_NE(prompts, nullptr) << "the database did not open";
    MainWindow* window = shell.mainWindow();
    const ECGDocument record = randomrecord::makeDocument(23, LeadSystemConversion(ECGLeadSystems::Standard, true), 400);
    ASSERT_TRUE(window->loadContainer(new HeldRecord(record), QStringLiteral("record")));
    ApplicationCommandVM* commands = shell.commands();
    QAction* pdf = commands->GetCommandAction(commandtype_s::CommandExportPDF);
    QAction* mitbih = commands->GetCommandAction(commandtype_s::CommandExportMITBIH);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdf->isEnabled() && mitbih->isEnabled(); }, 5000));
    QCoreApplication::processEvents();
    prompts->boxes.clear();

    // The PDF report into a folder that is a plain file: printed from the
    // real print form, refused with the reason.
    {
        QFile plain(path(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const QString report = path(QStringLiteral("plain/report.pdf"));
    const QString reportReason = systemWriteFailure(report);
    ASSERT_FALSE(reportReason.isEmpty());
    prompts->saveName = report;
    prompts->modal = [](QDialog& dialog) {
        auto* print = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_print"));
        EXPECT_NE(print, nullptr);
        if (print)
            QTest::mouseClick(print, Qt::LeftButton);
        return dialog.result();
    };
    pdf->trigger();
    EXPECT_EQ(prompts->boxes.join(QLatin1String("\n--\n")).toStdString(),
        (c.title + QLatin1Char('|') + c.pdfNotWritten + report + QLatin1Char('\n') + reportReason).toStdString());

    // The MIT-BIH pair over an earlier header, with a folder where the
    // signal file goes: one box, and the earlier header as it was.
    {
        QFile header(path(QStringLiteral("rec.hea")));
        ASSERT_TRUE(header.open(QIODevice::WriteOnly));
        header.write("old header");
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("rec.dat"))));
    prompts->boxes.clear();
    prompts->confirmAnswer = QMessageBox::Yes;
    prompts->saveName = path(QStringLiteral("rec.hea"));
    mitbih->trigger();
    EXPECT_EQ(prompts->confirmations, QStringList { c.replace.arg(QStringLiteral("rec.hea")) });
    EXPECT_EQ(prompts->boxes.join(QLatin1String("\n--\n")).toStdString(),
        (c.title + QLatin1Char('|') + c.notSaved.arg(path(QStringLiteral("rec.dat"))) + QLatin1Char('\n')
            + systemReason(EISDIR))
            .toStdString());
    EXPECT_EQ(contents(QStringLiteral("rec.hea")), QByteArray("old header"));

    // A new pair whose header cannot be made: no signal file is left.
    prompts->boxes.clear();
    prompts->saveName = path(QStringLiteral("plain/new.hea"));
    mitbih->trigger();
    EXPECT_EQ(prompts->boxes.join(QLatin1String("\n--\n")).toStdString(),
        (c.title + QLatin1Char('|') + c.notSaved.arg(path(QStringLiteral("plain/new.hea"))) + QLatin1Char('\n')
            + systemReason(ENOTDIR))
            .toStdString());
    EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("*.hea"), QStringLiteral("*.dat"), QStringLiteral(".*") },
                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("rec.dat"), QStringLiteral("rec.hea") }))
        << "no temporary or half pair is left";
    EXPECT_EQ(runAndClose(), 0);
}

// A disk that fills while a report, a DICOM file or a record is written
// over an earlier file: after part of the file was written, the system
// answers "No space left on device", which each box gives under its first
// line (the box in the interface language, the reason as the system says
// it); the earlier files stay as they were, and no temporary file is left.
TEST_P(ExportsInTheWindow, AFullDiskIsSaidAsTheSystemSaysIt)
{
    const WindowLanguage& c = GetParam();
    auto* prompts = startProgramOverOpenDatabase<ScriptedPrompts>();
    ASSERT_NE(prompts, nullptr) << "the database did not open";
    MainWindow* window = shell.mainWindow();
    const ECGDocument record = randomrecord::makeDocument(24, LeadSystemConversion(ECGLeadSystems::Standard, true), 400);
    ASSERT_TRUE(window->loadContainer(new HeldRecord(record), QStringLiteral("record")));
    ApplicationCommandVM* commands = shell.commands();
    QAction* pdf = commands->GetCommandAction(commandtype_s::CommandExportPDF);
    QAction* dicom = commands->GetCommandAction(commandtype_s::CommandExportDICOM);
    QAction* saveAs = commands->GetCommandAction(commandtype_s::CommandSaveFileAs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdf->isEnabled() && dicom->isEnabled() && saveAs->isEnabled(); }, 5000));
    QCoreApplication::processEvents();

    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("full"))));
    const QMap<QString, QByteArray> earlier { { QStringLiteral("report.pdf"), "earlier report" },
        { QStringLiteral("rec.dcm"), "earlier dicom" }, { QStringLiteral("rec.iecg"), "earlier record" } };
    for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
        QFile file(path(QStringLiteral("full/") + it.key()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    prompts->confirmAnswer = QMessageBox::Yes;
    prompts->modal = [](QDialog& dialog) {
        auto* print = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_print"));
        EXPECT_NE(print, nullptr);
        if (print)
            QTest::mouseClick(print, Qt::LeftButton);
        return dialog.result();
    };
    const QString full = systemReason(ENOSPC);
    const struct {
        const char* name;
        QAction* action;
        QString box; // the first line, with the file's path for %1
    } roads[] = {
        { "report.pdf", pdf, c.pdfNotWritten + QStringLiteral("%1") },
        { "rec.dcm", dicom, c.notSaved },
        { "rec.iecg", saveAs, c.notSaved },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const QString file = path(QStringLiteral("full/") + QString::fromLatin1(road.name));
        prompts->boxes.clear();
        prompts->saveName = file;
        fulldisk::fill(QFile::encodeName(QFileInfo(path(QStringLiteral("full"))).canonicalFilePath()), 1000);
        road.action->trigger();
        const int refusals = fulldisk::refusals();
        fulldisk::clear();
        EXPECT_GT(refusals, 0) << "the disk never filled";
        EXPECT_EQ(prompts->boxes.join(QLatin1String("\n--\n")).toStdString(),
            (c.title + QLatin1Char('|') + road.box.arg(file) + QLatin1Char('\n') + full).toStdString());
    }
    QMap<QString, QByteArray> found;
    for (const QFileInfo& info : QDir(path(QStringLiteral("full")))
                                     .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(info.filePath());
        found.insert(info.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unread>"));
    }
    EXPECT_EQ(found, earlier);
    EXPECT_EQ(runAndClose(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ExportsInTheWindow,
    ::testing::Values(
        WindowLanguage { "ru", QStringLiteral("Ошибка"), QStringLiteral("Не удалось записать PDF-файл: "),
            QStringLiteral("Невозможно сохранить файл %1"), QStringLiteral("Файл %1 уже существует. Заменить его?") },
        WindowLanguage { "en", QStringLiteral("Error"), QStringLiteral("Could not write the PDF file: "),
            QStringLiteral("Cannot save file %1"),
            QStringLiteral("The file %1 already exists. Do you want to replace it?") }),
    [](const ::testing::TestParamInfo<WindowLanguage>& info) { return std::string(info.param.language); });

} // namespace

#include "test_recordexports.moc"
