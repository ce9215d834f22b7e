/*
 * Turns the editor's current record into a PDF, an MIT-BIH pair or a DICOM file, runs the settings
 * and about boxes, and checks the main format by a round trip. The exports take the same path:
 * exportFileName() gets a name, mayReplace() asks about files already there, then a writer runs
 * and a failed write ends in a warning. The world outside comes in through m_host: its prompts,
 * window and editor are used without a null check, so a record must be open before an export
 * starts, while folders and printForm may be unset.
 */
#include "app/recordexports.h"

#include "app/mainwindowprompts.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/printfailurelistener.h"
#include "dialogs/savefilechoice.h"
#include "dialogs/settingsdialog.h"
#include "files/filedocumentcontainer.h"
#include "files/mitbihfileexporter.h"
#include "files/nelvofileformat.h"
#include "model/documentcheckresult.h"
#include "model/ecgdocument.h"
#include "model/reasontext.h"
#include "reports/dicomecg.h"
#include "reports/printform.h"
#include "session/ecgdocumenteditor.h"
#include "settings/environmentsettingssource.h"
#include "settings/wholefilewriter.h"

#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <QVector>

#include <exception>
#include <memory>

RecordExports::RecordExports(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{ }

QWidget* RecordExports::defaultPrintForm(const ECGDocument& document, const QString& pdfFileName)
{
    return printform::forPDFFile(document, pdfFileName);
}

MainWindowPrompts* RecordExports::prompts() const
{
    return m_host.prompts();
}

void RecordExports::warnNotSaved(const QString& fileName, const QString& reason,
    const QVector<WholeFileWriter::NotPutBack>& notPutBack) const
{
    QString text = withReason(tr("Невозможно сохранить файл %1").arg(fileName), reason, ReasonSpaces::Trimmed);
    // Stays empty for DICOM, which writes one file; the MIT-BIH writer is what fills it.
    for (const WholeFileWriter::NotPutBack& file : notPutBack)
        text += QLatin1Char('\n')
            + withReason(tr("Файл %1 не удалось вернуть в прежнее состояние").arg(file.path), file.error,
                ReasonSpaces::Trimmed);
    prompts()->warning(m_host.window, tr("Ошибка"), text);
}

QString RecordExports::exportFileName(FileDialogFolders::Kind kind, const QString& caption, const QString& filter,
    const QString& suffix) const
{
    const QString folder = m_host.folders ? m_host.folders->folder(kind) : QDir::homePath();
    const QString fileName = prompts()->getSaveFileName(m_host.window, caption, folder, filter);
    // A cancelled dialog leaves before remember(), so the stored folder stays as it was.
    if (fileName.isEmpty())
        return QString();
    if (m_host.folders)
        m_host.folders->remember(kind, fileName);
    // The suffix is added after the dialog has closed, so the dialog may not have seen the final
    // name; callers must pass the returned name to mayReplace(). exportMITBIH() gives an empty
    // suffix because mitbihPaths() derives both names itself.
    return SaveFileChoice::withSuffix(fileName, suffix);
}

bool RecordExports::mayReplace(const QStringList& files) const
{
    MainWindowPrompts* asked = prompts();
    QWidget* window = m_host.window;
    // Only an explicit Yes counts as permission; a box closed in another way keeps the files.
    return SaveFileChoice::mayReplace(files, [asked, window](const QString& text) {
        return asked->confirm(window, QString(), text) == QMessageBox::Yes;
    });
}

void RecordExports::exportPDF()
{
    const QString fileName = exportFileName(FileDialogFolders::Kind::PDF, tr("Укажите PDF-файл для сохранения"),
        tr("Файлы PDF (*.pdf)"), QStringLiteral(".pdf"));
    if (fileName.isEmpty() || !mayReplace({ fileName }))
        return;
    // An unset factory and a factory that gives null end alike: a log line, no box and no file.
    QWidget* form = m_host.printForm ? m_host.printForm(*m_host.editor->currentDocument(), fileName) : nullptr;
    if (!form) {
        qDebug().noquote() << "no print form to print with\n";
        return;
    }
    QDialog dialog(m_host.window);
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    form->setContentsMargins(0, 0, 0, 0);
    // Adding the form to the installed layout makes the dialog its parent, so the form is
    // destroyed with the dialog when this function ends.
    layout->addWidget(form);

    // Declared after the dialog so that it is destroyed before it. It has to outlive runModal(),
    // since its failed flag and text are read afterwards.
    PrintFailureListener failure(form, &dialog);
    // The form is known here only as a QWidget, hence the string-based connections. The names are
    // matched at run time: a renamed signal still compiles, but the dialog would no longer close
    // on it.
    connect(form, SIGNAL(succeeded()), &dialog, SLOT(accept()));
    connect(form, SIGNAL(cancelled()), &dialog, SLOT(reject()));
    connect(form, SIGNAL(failed()), &failure, SLOT(onFailed()));

    if (prompts()->runModal(dialog) == QDialog::Accepted) {
        // A print job that went to a printer writes no file.
        if (QFileInfo(fileName).isFile())
            prompts()->openUrl(QUrl::fromLocalFile(fileName));
    } else if (failure.failed) {
        qDebug().noquote().nospace() << "printing failed: " << failure.text << "\n";
        prompts()->warning(m_host.window, tr("Ошибка"), failure.text);
    }
}

QString RecordExports::mitbihRecordName(const QString& typed)
{
    // Composed first, so that a letter typed as a base letter and a combining
    // accent stays one letter. Every character outside the name's alphabet
    // (one code point, also beyond the basic plane) becomes one "_".
    const QVector<uint> codes = typed.normalized(QString::NormalizationForm_C).toUcs4();
    QString name;
    name.reserve(codes.size());
    for (const uint code : codes) {
        // Letters of other scripts pass: "ЭКГ №5" becomes "ЭКГ__5", one "_" for the space and one
        // for the sign.
        if (QChar::isLetter(code) || QChar::isDigit(code) || code == '_' || code == '-')
            name.append(QString::fromUcs4(&code, 1));
        else
            name.append(QLatin1Char('_'));
    }
    return name;
}

RecordExports::MITBIHPaths RecordExports::mitbihPaths(const QString& chosen)
{
    const QFileInfo info(chosen);
    QString name = info.fileName();
    // A name that ends with either file's suffix names the pair by what comes
    // before it; a name that is only a suffix is a name.
    for (const QLatin1String suffix : { QLatin1String(".hea"), QLatin1String(".dat") }) {
        // The size test keeps a bare ".hea" as a name, which then becomes "_hea". The break
        // removes one suffix at most: "ecg.dat.hea" is cut to "ecg.dat" and gives the record name
        // "ecg_dat".
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) {
            name.chop(suffix.size());
            break;
        }
    }
    MITBIHPaths paths;
    if (name.isEmpty())
        return paths;
    const QString folder = info.absolutePath() + QLatin1Char('/');
    // Done after the suffix is cut; otherwise its dot would be replaced too and "ecg.hea" would
    // become "ecg_hea".
    paths.recordName = mitbihRecordName(name);
    paths.header = folder + paths.recordName + QStringLiteral(".hea");
    paths.data = folder + paths.recordName + QStringLiteral(".dat");
    return paths;
}

void RecordExports::exportMITBIH()
{
    const QString fileName = exportFileName(FileDialogFolders::Kind::MITBIH,
        tr("Укажите заголовок MITBIH для сохранения"), tr("Заголовки MIT BIH (*.hea)"), QString());
    if (fileName.isEmpty())
        return;
    const MITBIHPaths paths = mitbihPaths(fileName);
    if (paths.recordName.isEmpty()) {
        qDebug().noquote().nospace() << "no MIT-BIH record name in [" << fileName << "]";
        warnNotSaved(fileName);
        return;
    }
    // Asks about the two derived names, which can differ from the name typed in the dialog.
    if (!mayReplace({ paths.header, paths.data }))
        return;
    MITBIHFileExporter exporter(m_host.window);
    // Header and signal data are both built from this one copy, before anything is written.
    const ECGDocument record = *m_host.editor->currentDocument();

    // The two files are of use only together: one box when either cannot
    // be written, and then neither new file is left and an earlier pair
    // stays whole; the box also names a file that could not be put back.
    const QVector<WholeFileWriter::File> files {
        { paths.header, exporter.headerContents(record, paths.recordName, paths.recordName + QStringLiteral(".dat")) },
        { paths.data, exporter.dataContents(record) },
    };
    QString failedPath;
    QString error;
    QVector<WholeFileWriter::NotPutBack> notPutBack;
    // failedPath can name either file of the pair, so the warning uses it and not the name the
    // user chose.
    if (WholeFileWriter::writeTogether(files, &failedPath, &error, m_host.pairFault, &notPutBack)
        == WholeFileWriter::Result::Written)
        return;
    qDebug().noquote().nospace() << "cannot write file [" << failedPath << "]: " << error;
    for (const WholeFileWriter::NotPutBack& file : qAsConst(notPutBack))
        qDebug().noquote().nospace() << "cannot put back file [" << file.path << "]: " << file.error;
    warnNotSaved(failedPath, error, notPutBack);
}

void RecordExports::exportDICOM()
{
    const QString fileName = exportFileName(FileDialogFolders::Kind::DICOM,
        tr("Укажите имя DICOM-файла для сохранения"), tr("Файлы DICOM (*.dcm)"), QStringLiteral(".dcm"));
    if (fileName.isEmpty() || !mayReplace({ fileName }))
        return;
    DicomEcg writer;
    writer.loadFromFile(*m_host.editor->currentDocument());
    QString error;
    // The return value decides; error only supplies the reason for the box.
    if (!writer.saveToFile(fileName, &error))
        warnNotSaved(fileName, error);
}

void RecordExports::testFile()
{
    const QString path = EnvironmentSettingsSource::instance()->tempFilePath();
    auto* format = new NelvoFileFormat(m_host.window);
    DocumentCheckResult result;
    bool loaded = false;
    {
        // The inner block destroys the container before the format it points to is scheduled for
        // deletion.
        FileDocumentContainer container(path, format);
        const ECGDocument record = *m_host.editor->currentDocument();
        try {
            container.SaveDocument(record);
            const ECGDocument back = container.LoadDocument();
            result = record.checkCompare(back);
            // Reached only when saving, loading and comparing have not thrown; otherwise there is
            // no result to print.
            loaded = true;
        } catch (const std::exception& e) {
            qDebug().noquote().nospace() << "ERROR: the record format self-test failed: "
                                         << QString::fromLocal8Bit(e.what()) << "\n";
        } catch (...) {
            qDebug().noquote().nospace() << "ERROR: the record format self-test failed\n";
        }
    }
    format->deleteLater();
    // The temporary file is removed after a failed round trip as well.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    if (!loaded)
        return;
    // The printed value is the outcome of the comparison; the load itself has succeeded by this
    // point.
    qDebug().noquote().nospace() << "a document has been loaded: " << (result.isOK() ? "true" : "false") << "\n";
    for (const DocumentCheckError& error : result.errors())
        qDebug().noquote().nospace() << "ERROR: " << error.code() << "/" << error.message() << "\n";
}

void RecordExports::showSettingsDialog()
{
    SettingsDialog dialog(m_host.window);
    prompts()->runModal(dialog);
}

void RecordExports::showAboutDialog()
{
    AboutDialog dialog(m_host.window);
    prompts()->runModal(dialog);
    qDebug() << "about dialog is now active";
}
