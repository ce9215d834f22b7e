#pragma once

#include "app/filedialogfolders.h"

#include <QObject>
#include <QString>

#include <functional>

class ECGDocument;
class ECGDocumentEditor;
class MainWindowPrompts;
class QWidget;

// The main window's exports of the editor's record (PDF report, MIT-BIH
// header and signal files, DICOM waveform file), the self-test of the main
// record format, and the settings and about boxes. None of them changes the
// record. The window owns one and forwards its commands here.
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
    };

    explicit RecordExports(Host host, QObject* parent = nullptr);

    // The program's print form over the record and the PDF file name.
    static QWidget* defaultPrintForm(const ECGDocument& document, const QString& pdfFileName);

    void exportPDF();
    void exportMITBIH();
    void exportDICOM();
    void testFile();
    void showSettingsDialog();
    void showAboutDialog();

    // The two files of an MIT-BIH export for a chosen header name: the
    // signal file is the base name (before the first dot) with ".dat" in the
    // same folder; a header name without a suffix, or that is that very
    // file, becomes ".hea".
    struct MITBIHPaths {
        QString header;
        QString data;
        QString recordName;
    };
    static MITBIHPaths mitbihPaths(const QString& chosen);

private:
    MainWindowPrompts* prompts() const;
    void warnNotSaved(const QString& fileName) const;
    // Asks for the file of an export in the folder last used for its kind;
    // a name without a suffix gets `suffix`. Empty when cancelled.
    QString exportFileName(FileDialogFolders::Kind kind, const QString& caption, const QString& filter,
        const QString& suffix) const;

    Host m_host;
};
