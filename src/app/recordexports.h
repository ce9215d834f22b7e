#pragma once

#include "app/filedialogfolders.h"
#include "settings/wholefilewriter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ECGDocument;
class ECGDocumentEditor;
class MainWindowPrompts;
class QWidget;

// The main window's exports of the editor's record (PDF report, MIT-BIH
// header and signal files, DICOM waveform file), the self-test of the main
// record format, and the settings and about boxes. None of them changes the
// record. Each export settles its final file name (its suffix added unless
// the typed name ends with it) and asks before it replaces an existing file.
// An export that cannot be written shows one box with the file and the
// system's reason; the MIT-BIH pair is written whole or not at all (see
// WholeFileWriter::writeTogether). The window owns one and forwards its
// commands here.
class RecordExports : public QObject
{
    Q_OBJECT
public:
    // Makes the print form for a record and the PDF file it writes: a widget
    // with the signals succeeded(), cancelled() and failed(), and an
    // invokable QString errorText() read after failed(). Null when no form
    // can be made.
    using PrintFormFactory = std::function<QWidget*(const ECGDocument& document, const QString& pdfFileName)>;

    struct Host {
        QWidget* window = nullptr;
        std::function<MainWindowPrompts*()> prompts;
        ECGDocumentEditor* editor = nullptr;
        PrintFormFactory printForm;
        // The folders the file dialogs start in; null: the home folder.
        FileDialogFolders* folders = nullptr;
        // Test seam: the fault hook of the MIT-BIH pair's writer.
        std::function<int(const char* call)> pairFault;
    };

    explicit RecordExports(Host host, QObject* parent = nullptr);

    // The program's print form over the record and the PDF file name, with
    // the PDF file as its target (every road that gives it a name asked the
    // user for a PDF file).
    static QWidget* defaultPrintForm(const ECGDocument& document, const QString& pdfFileName);

    void exportPDF();
    void exportMITBIH();
    void exportDICOM();
    void testFile();
    void showSettingsDialog();
    void showAboutDialog();

    // The two files of an MIT-BIH export for the name the user chose. The
    // record name is the chosen file name without a ".hea" or ".dat" suffix
    // (in any case), made a WFDB record name (mitbihRecordName); the header
    // is that name with ".hea", the signal file that name with ".dat", both
    // in the chosen folder. Empty paths and name when no name was chosen.
    struct MITBIHPaths {
        QString header;
        QString data;
        QString recordName;
    };
    static MITBIHPaths mitbihPaths(const QString& chosen);
    // A WFDB record name is a run of letters, digits, "_" and "-": every other
    // character of the typed name becomes "_" ("ecg_17.12.2026" gives
    // "ecg_17_12_2026"). Letters and digits are those of every script.
    static QString mitbihRecordName(const QString& typed);

private:
    MainWindowPrompts* prompts() const;
    // "Невозможно сохранить файл %1", with the system's reason, when there
    // is one, on a line of its own; then each file that could not be put
    // back as it was, with its reason.
    void warnNotSaved(const QString& fileName, const QString& reason = QString(),
        const QVector<WholeFileWriter::NotPutBack>& notPutBack = {}) const;
    // Asks for the file of an export in the folder last used for its kind;
    // a name that does not end with `suffix` gets it. Empty when cancelled.
    QString exportFileName(FileDialogFolders::Kind kind, const QString& caption, const QString& filter,
        const QString& suffix) const;
    // True when none of the files exists or the user lets them be replaced.
    bool mayReplace(const QStringList& files) const;

    Host m_host;
};
