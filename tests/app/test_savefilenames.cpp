// The names of the files the user saves and exports: every road settles the
// final name (its suffix added unless the typed name ends with it) before it
// asks whether an existing file may be replaced; a "No" leaves the earlier
// file as it was. The PDF roads write a PDF and send nothing to a printer.

#include "app/recordexports.h"
#include "app/recordfileroads.h"

#include "database/databasemetatypes.h"
#include "dialogs/databrowserdialog.h"
#include "reports/printform.h"
#include "session/ecgdocumenteditor.h"

#include "scriptedprompts.h"
#include "support/heldrecord.h"
#include "support/mainformatregistration.h"
#include "support/randomecgdocument.h"
#include "support/scripteddbstorage.h"
#include "support/urlcatcher.h"
#include "support/wfdbtestreader.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

static void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Stands in for the print form: the modal run writes its file and reports
// success, as the real form does after a PDF was written.
class WritingPrintForm : public QWidget
{
    Q_OBJECT
public:
    QString file;
    Q_INVOKABLE QString errorText() const { return QString(); }
signals:
    void succeeded();
    void cancelled();
    void failed();
};

class SaveFileNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerMainFormat();
        registerDatabaseMetaTypes();
        ASSERT_TRUE(dir.isValid());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
        record = randomrecord::makeDocument(
            31, LeadSystemConversion(ECGLeadSystems::Standard, true), 400);
        editor.LoadDocument(new HeldRecord(record));

        const auto printForm = [this](const ECGDocument& document, const QString& fileName) {
            return makeForm(document, fileName);
        };
        RecordExports::Host exportsHost;
        exportsHost.window = &window;
        exportsHost.prompts = [this] { return &prompts; };
        exportsHost.editor = &editor;
        exportsHost.printForm = printForm;
        exports = std::make_unique<RecordExports>(exportsHost);

        RecordFileRoads::Host roadsHost;
        roadsHost.window = &window;
        roadsHost.prompts = [this] { return &prompts; };
        roadsHost.editor = &editor;
        roadsHost.storage = [this] { return &storage; };
        roadsHost.load = [](ECGDocumentContainer* container, const QString&) {
            delete container;
            return false;
        };
        roadsHost.printForm = printForm;
        roads = std::make_unique<RecordFileRoads>(roadsHost);

        // The browser lists one stored record and loads it to print.
        const ECGIndex index(QUuid::createUuid(), QStringLiteral("C021000001000001"));
        const ECGDBMetadata row(ECGDBKeyData(), index.ecgIdent(), QStringLiteral("Пациент"),
            QDateTime(QDate(2026, 12, 17), QTime(9, 0)), QDate(1970, 1, 1), QStringLiteral("Врач"),
            QStringLiteral("1"), QStringLiteral("C021000001"), index);
        storage.answer = [this, row](const ScriptedDBStorage::Request& request) {
            if (request.operation == QLatin1String("page"))
                request.response->setResponseData(ScriptedDBStorage::searchResult({ row }, 1));
            else if (request.operation == QLatin1String("load"))
                request.response->setResponseData(QVariant::fromValue(record));
        };
        prompts.modal = [this](QDialog& dialog) {
            if (auto* browser = qobject_cast<DataBrowserDialog*>(&dialog))
                return printFromBrowser(*browser);
            return runPrintForm(dialog);
        };
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    // "Распечатать" on the browser's first row, as the user does; the print
    // road has run once the PDF file was asked for.
    int printFromBrowser(DataBrowserDialog& browser)
    {
        auto* table = browser.findChild<QTableView*>();
        browser.show();
        if (!QTest::qWaitFor([&] { return table->model()->rowCount() > 0; }, 5000))
            return int(QDialog::Rejected);
        const int asked = prompts.saveDialogs;
        browser.onCustomContextMenuRequested(
            table->visualRect(table->model()->index(0, 1)).center());
        for (QAction* action : browser.menu()->actions())
            if (action->text() == QStringLiteral("Распечатать"))
                action->trigger();
        browser.menu()->hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompts.saveDialogs > asked; }, 5000));
        return int(QDialog::Rejected);
    }

    // The print dialog of a PDF road: the stand-in writes its file; the real
    // form prints with what it was opened with.
    int runPrintForm(QDialog& dialog)
    {
        if (auto* form = dialog.findChild<WritingPrintForm*>()) {
            QFile file(form->file);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 written now");
            file.close();
            emit form->succeeded();
            return dialog.result();
        }
        auto* form = dialog.findChild<printform*>();
        if (!form)
            return int(QDialog::Rejected);
        form->setPrintProgram(printProgram);
        form->setDefaultPrinterSource([] { return QStringLiteral("Test printer"); });
        targets << form->selectedPrinter();
        auto* print = form->findChild<QPushButton*>(QStringLiteral("pushButton_print"));
        EXPECT_TRUE(print->isEnabled()) << "the form can print at once";
        if (print->isEnabled())
            QTest::mouseClick(print, Qt::LeftButton);
        return dialog.result();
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
    UrlCatcher urls;
    ECGDocument record;
    ECGDocumentEditor editor { nullptr };
    QWidget window;
    ScriptedPrompts prompts;
    ScriptedDBStorage storage;
    std::unique_ptr<RecordExports> exports;
    std::unique_ptr<RecordFileRoads> roads;
    std::function<QWidget*(const ECGDocument&, const QString&)> makeForm
        = [](const ECGDocument&, const QString& fileName) -> QWidget* {
        auto* form = new WritingPrintForm;
        form->file = fileName;
        return form;
    };
    QString printProgram;
    QList<int> targets;
};

// Every road: a bare name gets its suffix, a second save of it asks first,
// "No" keeps the earlier file byte for byte, "Yes" replaces it, and a name
// with dots in it gets its suffix all the same.
TEST_F(SaveFileNamesTest, EveryRoadAsksBeforeReplacingTheFileOfTheFinalName)
{
    const struct
    {
        const char* name;
        QStringList suffixes; // of the files written for one name
        std::function<void()> run;
        // What "ecg_17.12.2026" names: a WFDB record name has no dots.
        const char* dotted = "ecg_17.12.2026";
    } roadList[] = {
        { "record", { ".iecg" },
            [this] {
                // A record not saved yet: its save asks for a name.
                editor.LoadDocument(new HeldRecord(record));
                roads->saveFileAs();
            } },
        { "PDF", { ".pdf" }, [this] { exports->exportPDF(); } },
        { "browser's PDF", { ".pdf" }, [this] { roads->showDatabase(); } },
        { "DICOM", { ".dcm" }, [this] { exports->exportDICOM(); } },
        { "MIT-BIH", { ".hea", ".dat" }, [this] { exports->exportMITBIH(); }, "ecg_17_12_2026" },
    };
    for (const auto& road : roadList) {
        SCOPED_TRACE(road.name);
        QStringList out;
        for (const QString& suffix : road.suffixes)
            out << QStringLiteral("out") + suffix;
        const QString question = out.size() == 1
            ? QStringLiteral("Файл %1 уже существует. Заменить его?").arg(out.first())
            : QStringLiteral("Файлы %1 уже существуют. Заменить их?")
                  .arg(out.join(QStringLiteral(", ")));
        prompts.confirmations.clear();
        prompts.boxes.clear();

        // The first export of a bare name: its files, no question.
        prompts.saveName = path(QStringLiteral("out"));
        road.run();
        EXPECT_TRUE(prompts.confirmations.isEmpty());
        for (const QString& file : out)
            EXPECT_FALSE(contents(file).isEmpty()) << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out"))));

        // Again: the question names the files; No leaves them untouched.
        for (const QString& file : out)
            write(file, "earlier");
        prompts.confirmAnswer = QMessageBox::No;
        road.run();
        EXPECT_EQ(prompts.confirmations, QStringList { question });
        for (const QString& file : out)
            EXPECT_EQ(contents(file), QByteArray("earlier")) << file.toStdString();

        // Yes replaces them.
        prompts.confirmAnswer = QMessageBox::Yes;
        road.run();
        EXPECT_EQ(prompts.confirmations.size(), 2);
        for (const QString& file : out) {
            EXPECT_NE(contents(file), QByteArray("earlier")) << file.toStdString();
            EXPECT_FALSE(contents(file).isEmpty()) << file.toStdString();
        }

        // A name with dots is no name with a suffix.
        prompts.confirmations.clear();
        prompts.saveName = path(QStringLiteral("ecg_17.12.2026"));
        road.run();
        EXPECT_TRUE(prompts.confirmations.isEmpty());
        for (const QString& suffix : road.suffixes)
            EXPECT_FALSE(contents(QString::fromLatin1(road.dotted) + suffix).isEmpty())
                << suffix.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("ecg_17.12.2026"))));
        EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join(QLatin1Char('|')).toStdString();

        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
}

// Either file of the MIT-BIH pair is asked about on its own, by its final
// name, and a name that ends with either suffix, in any case, names the pair.
TEST_F(SaveFileNamesTest, TheMitbihPairIsAskedAboutFileByFile)
{
    const struct
    {
        const char* typed;
        const char* existing;
        const char* question; // empty: none
        const char* header;
        const char* data;
    } cases[] = {
        { "out", "out.dat", "Файл out.dat уже существует. Заменить его?", "out.hea", "out.dat" },
        { "out.hea", "out.hea", "Файл out.hea уже существует. Заменить его?", "out.hea",
            "out.dat" },
        { "out.DAT", "out.hea", "Файл out.hea уже существует. Заменить его?", "out.hea",
            "out.dat" },
        { "out.HEA", "", "", "out.hea", "out.dat" },
        { "out.v2", "out_v2.dat", "Файл out_v2.dat уже существует. Заменить его?", "out_v2.hea",
            "out_v2.dat" },
        { "Иванов И.И. 17.12", "Иванов_И_И__17_12.hea",
            "Файл Иванов_И_И__17_12.hea уже существует. Заменить его?", "Иванов_И_И__17_12.hea",
            "Иванов_И_И__17_12.dat" },
        // A file of the name as typed is not one of the pair: no question,
        // and it stays as it was.
        { "rec 1.hea", "rec 1.hea", "", "rec_1.hea", "rec_1.dat" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        const QString existing = QString::fromUtf8(c.existing);
        if (!existing.isEmpty())
            write(existing, "earlier");
        prompts.confirmations.clear();
        prompts.confirmAnswer = QMessageBox::No;
        prompts.saveName = path(QString::fromUtf8(c.typed));
        exports->exportMITBIH();
        EXPECT_EQ(prompts.confirmations,
            *c.question ? QStringList { QString::fromUtf8(c.question) } : QStringList());
        if (!existing.isEmpty()) {
            EXPECT_EQ(contents(existing), QByteArray("earlier"));
        }
        if (*c.question) {
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { existing });
            continue;
        }
        wfdbtest::Record header;
        QString error;
        ASSERT_TRUE(wfdbtest::parseHeader(contents(QString::fromUtf8(c.header)), header, error))
            << error.toStdString();
        ASSERT_GT(header.channels.size(), 0);
        EXPECT_EQ(header.channels.first().fileName, QString::fromUtf8(c.data));
    }
}

// The record name of an MIT-BIH export is a WFDB record name made of the
// typed name, and names both files: a WFDB reader reads the record line,
// finds the signal file through it and reads the record back whole.
TEST_F(SaveFileNamesTest, AnMitbihExportOfAnyTypedNameReadsBackThroughWfdb)
{
    const struct
    {
        const char* typed;
        const char* record;
    } cases[] = {
        { "plain", "plain" },
        { "ecg_17.12.2026", "ecg_17_12_2026" },
        { "Иванов И.И. 17.12.2026", "Иванов_И_И__17_12_2026" },
        { "Иванов И.И. 17.12", "Иванов_И_И__17_12" },
        { "rec 1.hea", "rec_1" },
        { "Ёлкин-2.DAT", "Ёлкин-2" },
        { "rec.hea.hea", "rec_hea" },
        // Only a suffix: it is the name, as a dot-file would be.
        { ".hea", "_hea" },
        // Nothing of the name is kept but its length.
        { "...", "___" },
        // A letter typed as a base and a combining accent stays one letter.
        { "Бии\u0306ск", "Бийск" },
        // A character beyond the basic plane is one character.
        { "a\U0001F600b", "a_b" },
    };
    std::vector<int> leadI = record.constSampleArray().ReadLSChannel(ECGChannelNames::I);
    for (int& v : leadI)
        v = qBound(-32767, v, 32767);
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const QString name = QString::fromUtf8(c.record);
        SCOPED_TRACE(typed.toStdString());
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        prompts.saveName = path(typed);
        exports->exportMITBIH();
        ASSERT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList { name + QStringLiteral(".dat"), name + QStringLiteral(".hea") }));

        wfdbtest::Record header;
        QString error;
        ASSERT_TRUE(wfdbtest::parseHeader(contents(name + QStringLiteral(".hea")), header, error))
            << error.toStdString();
        EXPECT_EQ(header.name, name);
        ASSERT_EQ(header.signalCount, header.channels.size());
        for (const wfdbtest::SignalSpec& signal : header.channels)
            EXPECT_EQ(signal.fileName, name + QStringLiteral(".dat"));

        wfdbtest::LibraryLeads leads;
        ASSERT_TRUE(wfdbtest::loadLibraryLeads(
            path(header.name + QStringLiteral(".hea")), leads, error))
            << error.toStdString();
        EXPECT_EQ(leads.samples, record.constSampleArray().numECGSamples());
        EXPECT_EQ(leads.rate, record.samplingFrequency());
        std::vector<std::vector<int>> values;
        ASSERT_TRUE(wfdbtest::readFormat16(
            header, [this](const QString& file) { return contents(file); }, values, error))
            << error.toStdString();
        ASSERT_EQ(header.channels.first().description, QStringLiteral("MLI"));
        EXPECT_EQ(values.front(), leadI);
    }

    // A chosen folder names no record: nothing is written, and the user is
    // told.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    prompts.saveName = dir.path() + QLatin1Char('/');
    exports->exportMITBIH();
    EXPECT_EQ(prompts.boxes,
        QStringList { QStringLiteral("Ошибка|Невозможно сохранить файл %1/").arg(dir.path()) });
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The PDF roads open the real print form on the PDF file, whatever target
// the options file holds: the PDF is written and the printer program never
// runs.
TEST_F(SaveFileNamesTest, PdfRoadsWriteAPdfAndPrintNothing)
{
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, path(QStringLiteral("options")));
    makeForm = &RecordExports::defaultPrintForm;
    // A printer program that leaves a mark when it runs.
    printProgram = path(QStringLiteral("print-program"));
    write(QStringLiteral("print-program"),
        QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n")
            .arg(path(QStringLiteral("printed")))
            .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(
        printProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const struct
    {
        const char* name;
        std::function<void()> run;
    } roadList[] = {
        { "window", [this] { exports->exportPDF(); } },
        { "browser", [this] { roads->showDatabase(); } },
    };
    // The options file as a fresh installation leaves it, and after the
    // system printer was chosen.
    for (const QVariant& stored : { QVariant(), QVariant(2) }) {
        for (const auto& road : roadList) {
            SCOPED_TRACE(road.name);
            SCOPED_TRACE(stored.isValid() ? "printer stored" : "fresh options");
            {
                QSettings options(QSettings::NativeFormat, QSettings::UserScope,
                    QStringLiteral("printform.ini"), QString());
                options.clear();
                if (stored.isValid())
                    options.setValue(QStringLiteral("SelectedPrinter"), stored);
                options.sync();
            }
            targets.clear();
            urls.opened.clear();
            QFile::remove(path(QStringLiteral("report.pdf")));
            prompts.saveName = path(QStringLiteral("report"));
            road.run();
            EXPECT_EQ(targets, QList<int> { 3 }) << "the PDF file is the form's target";
            EXPECT_TRUE(contents(QStringLiteral("report.pdf")).startsWith("%PDF-"));
            EXPECT_EQ(urls.opened,
                QList<QUrl> { QUrl::fromLocalFile(path(QStringLiteral("report.pdf"))) });
            EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("printed"))))
                << contents("printed").toStdString();
            EXPECT_TRUE(prompts.boxes.isEmpty())
                << prompts.boxes.join(QLatin1Char('|')).toStdString();
        }
    }
}

// As the user meets it, with the toolkit's own file dialog and box: a name
// typed with its suffix is asked about once, by the window's question in the
// interface language, with No as the default; No keeps the file.
TEST_F(SaveFileNamesTest, TheUserIsAskedOnceInTheInterfaceLanguage)
{
    initViewerResources();
    MainWindowPrompts toolkit;
    RecordExports::Host host;
    host.window = &window;
    host.prompts = [&toolkit] { return &toolkit; };
    host.editor = &editor;
    RecordExports real(host);

    // Answers the file dialog once with the name, and every box with No.
    QStringList questions;
    bool noByDefault = true;
    int fileDialogs = 0;
    // The dialog already answered: on a busy machine it may still be open
    // when the timer fires again (its file list not read yet), and is
    // answered again, not counted as a second dialog.
    QPointer<QFileDialog> answered;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (files != answered && ++fileDialogs > 1) {
                files->reject(); // the name was not taken: give up
                return;
            }
            answered = files;
            // Typed as the user types it: a file the dialog already lists
            // would only be selected, which leaves the name field as it was.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(path(QStringLiteral("out.dcm")));
            else
                files->selectFile(path(QStringLiteral("out.dcm")));
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            noByDefault = noByDefault && box->defaultButton() == box->button(QMessageBox::No);
            box->button(QMessageBox::No)->click();
        }
    });
    user.start(10);
    real.exportDICOM();
    ASSERT_EQ(fileDialogs, 1);
    ASSERT_TRUE(questions.isEmpty());
    ASSERT_FALSE(contents(QStringLiteral("out.dcm")).isEmpty());

    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    const struct
    {
        const char* language;
        bool translated;
        QString question;
    } languages[] = {
        { "Russian", false, QStringLiteral("Файл out.dcm уже существует. Заменить его?") },
        { "English", true,
            QStringLiteral("The file out.dcm already exists. Do you want to replace it?") },
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        if (language.translated)
            QCoreApplication::installTranslator(&english);
        write(QStringLiteral("out.dcm"), "earlier");
        questions.clear();
        fileDialogs = 0;
        real.exportDICOM();
        QCoreApplication::removeTranslator(&english);
        EXPECT_EQ(fileDialogs, 1);
        EXPECT_EQ(questions, QStringList { language.question });
        EXPECT_TRUE(noByDefault);
        EXPECT_EQ(contents(QStringLiteral("out.dcm")), QByteArray("earlier"));
    }
}

} // namespace

#include "test_savefilenames.moc"
