#include "app/recordfileroads.h"

#include "app/mainwindowprompts.h"
#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgdbtablemodel.h"
#include "dialogs/databrowserdialog.h"
#include "dialogs/savefilechoice.h"
#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"
#include "model/responsesettle.h"
#include "session/ecgdocumenteditor.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

// Saved records get the main record format when the name has no suffix.
const char* const MainFormatSuffix = "iecg";

} // namespace

RecordFileRoads::RecordFileRoads(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    if (m_host.editor)
        connect(m_host.editor, &ECGDocumentEditor::documentSaveFailed, this,
            [this](ECGDocumentEditor*, const QString& name, const QString& message) { onSaveFailed(name, message); });
}

QString RecordFileRoads::getFileChecksum(const QString& fileName)
{
    if (fileName.isEmpty() || QFileInfo(fileName).isDir())
        return QString();
    return FileDocumentContainer(fileName, nullptr).importedChecksum();
}

ECGDocumentContainer* RecordFileRoads::loadableContainer(const QString& fileName)
{
    std::unique_ptr<ECGDocumentContainer> container(FSContainerProvider::Instance()->GetDocumentContainer(fileName));
    if (!container)
        return nullptr;
    bool loadable = false;
    try {
        loadable = container->canLoad();
    } catch (...) {
    }
    return loadable ? container.release() : nullptr;
}

bool RecordFileRoads::readFile(const QString& fileName, ECGDocument& record)
{
    std::unique_ptr<ECGDocumentContainer> container(loadableContainer(fileName));
    if (!container) {
        qDebug().noquote().nospace() << "no format reads file [" << fileName << "]";
        return false;
    }
    try {
        record = container->LoadDocument();
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote().nospace() << "cannot read file [" << fileName << "]: " << QString::fromLocal8Bit(e.what());
    } catch (...) {
        qDebug().noquote().nospace() << "cannot read file [" << fileName << "]: unknown error";
    }
    return false;
}

MainWindowPrompts* RecordFileRoads::prompts() const
{
    return m_host.prompts();
}

ECGDBStorage* RecordFileRoads::storage() const
{
    return m_host.storage();
}

bool RecordFileRoads::mayReplace() const
{
    return !m_host.mayReplace || m_host.mayReplace();
}

QString RecordFileRoads::startFolder(FileDialogFolders::Kind kind) const
{
    return m_host.folders ? m_host.folders->folder(kind) : QDir::homePath();
}

void RecordFileRoads::rememberFolder(FileDialogFolders::Kind kind, const QString& fileName) const
{
    if (m_host.folders)
        m_host.folders->remember(kind, fileName);
}

void RecordFileRoads::showError(const QString& text) const
{
    prompts()->warning(m_host.window, tr("Ошибка"), text);
}

void RecordFileRoads::showReadError(const QString& fileName) const
{
    prompts()->critical(m_host.window, tr("Ошибка"), tr("Невозможно прочитать файл %1").arg(fileName));
}

bool RecordFileRoads::readOrRefuse(const QString& fileName, ECGDocument& record) const
{
    if (readFile(fileName, record))
        return true;
    showReadError(fileName);
    return false;
}

void RecordFileRoads::onSaveFailed(const QString& recordName, const QString& message)
{
    qDebug().noquote().nospace() << "cannot save record [" << recordName << "]: " << message;
    showError(tr("Невозможно сохранить файл %1").arg(recordName));
}

void RecordFileRoads::openFile()
{
    const QString filter = FSContainerProvider::Instance()->GetsupportedSchemes(true, false).join(";;");
    const QString fileName = prompts()->getOpenFileName(
        m_host.window, tr("Open ECG File"), startFolder(FileDialogFolders::Kind::Record), filter);
    if (fileName.isEmpty())
        return;
    rememberFolder(FileDialogFolders::Kind::Record, fileName);
    ECGDocument record;
    if (!readOrRefuse(fileName, record))
        return;
    // The checksum of the bytes the record was read from.
    const QString checksum = record.importedFileChecksum();
    if (checksum.isEmpty()) {
        showReadError(fileName);
        return;
    }
    if (!mayReplace())
        return;
    ECGDBStorageResponse* response = storage()->getImportedFileIndexAsync(checksum);
    QPointer<RecordFileRoads> self(this);
    onResponseSettled(
        response, this,
        [self, response, fileName, checksum, record]() {
            const QVariant data = response->responseData();
            const ECGIndex index = data.canConvert<ECGIndex>() ? data.value<ECGIndex>() : ECGIndex();
            response->deleteLater();
            if (self)
                self->checked(fileName, checksum, index, record);
        },
        [self, response](const QString& message) {
            response->deleteLater();
            if (self)
                self->showError(message);
        });
}

void RecordFileRoads::fileChecked(const QString& fileName, const QString& checkSum, const ECGIndex& idx)
{
    ECGDocument record;
    if (!readOrRefuse(fileName, record) || !mayReplace())
        return;
    checked(fileName, checkSum, idx, std::move(record));
}

void RecordFileRoads::checked(const QString& fileName, const QString& checkSum, const ECGIndex& idx, ECGDocument record)
{
    if (!idx.ecgId().isNull()) {
        loadDocumentFromBase(idx);
        return;
    }
    const QMessageBox::StandardButton answer = prompts()->question(m_host.window, tr("Загрузка файла"),
        tr("Файл %1 отсутствует в базе данных. Загрузить его в базу данных?").arg(fileName),
        QMessageBox::Yes | QMessageBox::No);

    if (answer != QMessageBox::Yes) {
        // Opened from disk, so that a save goes back to the file.
        ECGDocumentContainer* container = loadableContainer(fileName);
        if (!container) {
            showReadError(fileName);
            return;
        }
        m_host.load(container, fileName);
        return;
    }
    record.setImportedFileChecksum(checkSum);
    storeAndLoad(std::move(record), fileName);
}

void RecordFileRoads::storeAndLoad(ECGDocument record, const QString& name)
{
    // A new record: an identity read from a file (its UUID or its ident)
    // would make the storage overwrite the row it names.
    record.setECGIndex(ECGIndex());
    ECGDBStorage* db = storage();
    auto* dbContainer = new ECGDBDocumentContainer(db);
    QPointer<RecordFileRoads> self(this);
    // The container is shared by the two callbacks; exactly one of them runs
    // (neither when the window goes first, and then it is released here).
    auto holder = std::make_shared<std::unique_ptr<ECGDBDocumentContainer>>(dbContainer);
    dbContainer->SaveDocument(
        record, this,
        [self, holder, name](ECGIndex) {
            ECGDBDocumentContainer* stored = holder->release();
            if (self)
                self->m_host.load(stored, name);
            else
                delete stored;
        },
        [self, holder](QString message) {
            holder->reset();
            if (self)
                self->showError(message);
        });
}

void RecordFileRoads::loadDocumentFromBase(const ECGIndex& idx)
{
    ECGDBStorage* db = storage();
    ECGDBStorageResponse* response = db->loadDocumentAsync(idx);
    QPointer<RecordFileRoads> self(this);
    onResponseSettled(
        response, this,
        [self, response, idx, db]() {
            const QVariant data = response->responseData();
            const ECGDocument record = data.canConvert<ECGDocument>() ? data.value<ECGDocument>() : ECGDocument();
            response->deleteLater();
            if (self)
                self->m_host.load(new ECGDBDocumentContainer(record, idx, db), idx.ecgIdent());
        },
        [self, response](const QString& message) {
            response->deleteLater();
            if (self)
                self->showError(message);
        });
}

RecordFileRoads::SaveOutcome RecordFileRoads::saveFileAs()
{
    ECGDocumentEditor* editor = m_host.editor;
    if (editor->canSaveToDefault()) {
        const QString name = editor->recordName();
        bool stored = false;
        const QMetaObject::Connection heard
            = connect(editor, &ECGDocumentEditor::documentSaved, this, [&stored] { stored = true; });
        bool thrown = false;
        try {
            editor->SaveDocument();
        } catch (const std::exception& e) {
            thrown = true;
            qDebug().noquote().nospace() << "cannot save file [" << name << "]: " << QString::fromLocal8Bit(e.what());
        } catch (...) {
            thrown = true;
            qDebug().noquote().nospace() << "cannot save file [" << name << "]: unknown error";
        }
        disconnect(heard);
        if (thrown) {
            showError(tr("Невозможно сохранить файл %1").arg(name));
            return SaveOutcome::NotSaved;
        }
        return stored ? SaveOutcome::Stored : SaveOutcome::Waiting;
    }
    QString fileName = prompts()->getSaveFileName(m_host.window, tr("Укажите файл для сохранения"),
        startFolder(FileDialogFolders::Kind::Record), tr("Файлы ЭКГ (*.iecg)"));
    if (fileName.isEmpty())
        return SaveOutcome::NotSaved;
    rememberFolder(FileDialogFolders::Kind::Record, fileName);
    // The final name first, then the question before a file of that name is
    // replaced: the file dialog saw only what was typed.
    const QString suffix = QLatin1Char('.') + QLatin1String(MainFormatSuffix);
    fileName = SaveFileChoice::withSuffix(fileName, suffix);
    MainWindowPrompts* asked = prompts();
    if (!SaveFileChoice::mayReplace({ fileName }, [this, asked](const QString& text) {
            return asked->confirm(m_host.window, QString(), text) == QMessageBox::Yes;
        }))
        return SaveOutcome::NotSaved;

    const QString failure = tr("Невозможно сохранить файл %1").arg(fileName);
    std::unique_ptr<ECGDocumentContainer> container(FSContainerProvider::Instance()->GetDocumentContainer(fileName));
    bool savable = false;
    try {
        savable = container && container->canSave();
    } catch (...) {
    }
    if (!savable) {
        showError(failure);
        return SaveOutcome::NotSaved;
    }
    try {
        editor->SaveDocument(container.get());
    } catch (const std::exception& e) {
        qDebug().noquote().nospace() << "cannot save file [" << fileName << "]: " << QString::fromLocal8Bit(e.what());
    } catch (...) {
        qDebug().noquote().nospace() << "cannot save file [" << fileName << "]: unknown error";
    }
    if (editor->currentContainer() == container.get()) {
        container.release();
        return SaveOutcome::Stored;
    }
    showError(failure);
    return SaveOutcome::NotSaved;
}

bool RecordFileRoads::saveBeforeReplacing()
{
    ECGDocumentEditor* editor = m_host.editor;
    enum class Answer { None, Stored, Refused };
    Answer answer = Answer::None;
    QEventLoop wait;
    const QMetaObject::Connection stored = connect(editor, &ECGDocumentEditor::documentSaved, this, [&] {
        answer = Answer::Stored;
        wait.quit();
    });
    const QMetaObject::Connection refused = connect(editor, &ECGDocumentEditor::documentSaveFailed, this, [&] {
        answer = Answer::Refused;
        wait.quit();
    });
    const SaveOutcome outcome = saveFileAs();
    if (outcome == SaveOutcome::Waiting && answer == Answer::None) {
        QTimer::singleShot(m_host.saveAnswerTimeoutMs, &wait, &QEventLoop::quit);
        wait.exec();
        if (answer == Answer::None)
            qDebug().noquote() << "the database did not answer the save in time; the record stays open";
    }
    disconnect(stored);
    disconnect(refused);
    return outcome == SaveOutcome::Stored || answer == Answer::Stored;
}

void RecordFileRoads::showDatabase()
{
    ECGDBStorage* db = storage();
    DataBrowserDialog dialog(m_host.window);
    auto* model = new ECGDBTableModel(db, m_host.window);
    dialog.setDataModel(model, db);
    MainWindowPrompts* asked = prompts();
    FileDialogFolders* folders = m_host.folders;
    dialog.setModalRun([asked](QDialog* inner) { return asked->runModal(*inner); });
    dialog.setSaveFilePrompt([asked, folders](QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter) {
        const QString chosen = asked->getSaveFileName(
            parent, caption, folders ? folders->folder(FileDialogFolders::Kind::PDF) : directory, filter);
        if (folders)
            folders->remember(FileDialogFolders::Kind::PDF, chosen);
        return chosen;
    });
    dialog.setWarningBox(
        [asked](QWidget* parent, const QString& title, const QString& text) { asked->warning(parent, title, text); });
    dialog.setConfirmBox([asked](QWidget* parent, const QString& title, const QString& text) {
        return asked->confirm(parent, title, text) == QMessageBox::Yes;
    });
    if (m_host.printForm)
        dialog.setPrintFormFactory(m_host.printForm);
    const int result = prompts()->runModal(dialog);
    if (result == QDialog::Accepted) {
        qDebug() << "database dialog accepted!\n";
        const ECGIndex index = dialog.selectedECGIndex();
        if (!index.isEmpty() && mayReplace())
            loadDocumentFromBase(index);
    } else {
        qDebug() << "database dialog rejected!\n";
    }
    model->deleteLater();
}

bool RecordFileRoads::loadDropped(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString fileName = url.toLocalFile();
        std::unique_ptr<ECGDocumentContainer> accepted(loadableContainer(fileName));
        if (!accepted)
            continue;
        accepted.reset();
        // The first file a format accepts is the one opened.
        ECGDocument record;
        if (!readOrRefuse(fileName, record) || !mayReplace())
            return false;
        ECGDocumentContainer* container = loadableContainer(fileName);
        return container && m_host.load(container, fileName);
    }
    return false;
}
