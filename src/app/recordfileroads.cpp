#include "app/recordfileroads.h"

#include "app/mainwindowprompts.h"
#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgdbtablemodel.h"
#include "dialogs/databrowserdialog.h"
#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"
#include "model/responsesettle.h"
#include "session/ecgdocumenteditor.h"

#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <exception>
#include <memory>

namespace {

// Saved records get the main record format when the name has no suffix.
const char* const MainFormatSuffix = "iecg";

} // namespace

RecordFileRoads::RecordFileRoads(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{ }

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

MainWindowPrompts* RecordFileRoads::prompts() const
{
    return m_host.prompts();
}

ECGDBStorage* RecordFileRoads::storage() const
{
    return m_host.storage();
}

void RecordFileRoads::showError(const QString& text) const
{
    prompts()->warning(m_host.window, QStringLiteral("Ошибка"), text);
}

void RecordFileRoads::showReadError(const QString& fileName) const
{
    showError(QStringLiteral("Невозможно прочитать файл %1").arg(fileName));
}

void RecordFileRoads::openFile()
{
    const QString filter = FSContainerProvider::Instance()->GetsupportedSchemes(true, false).join(";;");
    const QString fileName
        = prompts()->getOpenFileName(m_host.window, tr("Open ECG File"), QStringLiteral("C:"), filter);
    if (fileName.isEmpty())
        return;
    const QString checksum = getFileChecksum(fileName);
    if (checksum.isEmpty()) {
        showReadError(fileName);
        return;
    }
    ECGDBStorageResponse* response = storage()->getImportedFileIndexAsync(checksum);
    QPointer<RecordFileRoads> self(this);
    onResponseSettled(
        response, this,
        [self, response, fileName, checksum]() {
            const QVariant data = response->responseData();
            const ECGIndex index = data.canConvert<ECGIndex>() ? data.value<ECGIndex>() : ECGIndex();
            response->deleteLater();
            if (self)
                self->fileChecked(fileName, checksum, index);
        },
        [self, response](const QString& message) {
            response->deleteLater();
            if (self)
                self->showError(message);
        });
}

bool RecordFileRoads::readRecord(ECGDocumentContainer* container, const QString& fileName, ECGDocument& record) const
{
    std::unique_ptr<ECGDocumentContainer> owned(container);
    try {
        record = owned->LoadDocument();
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote().nospace() << "cannot read file [" << fileName << "]: " << QString::fromLocal8Bit(e.what());
    } catch (...) {
        qDebug().noquote().nospace() << "cannot read file [" << fileName << "]: unknown error";
    }
    showReadError(fileName);
    return false;
}

void RecordFileRoads::fileChecked(const QString& fileName, const QString& checkSum, const ECGIndex& idx)
{
    if (!idx.ecgId().isNull()) {
        loadDocumentFromBase(idx);
        return;
    }
    const QMessageBox::StandardButton answer = prompts()->question(m_host.window, QStringLiteral("Загрузка файла"),
        QStringLiteral("Файл %1 отсутствует в базе данных. Загрузить его в базу данных?").arg(fileName),
        QMessageBox::Yes | QMessageBox::No);

    ECGDocumentContainer* container = loadableContainer(fileName);
    if (!container)
        return;
    if (answer != QMessageBox::Yes) {
        // The container loads, so a refusal that is not the load function's
        // own is a load that threw.
        if (!m_host.load(container, fileName) && !(m_host.loadsBlocked && m_host.loadsBlocked()))
            showReadError(fileName);
        return;
    }

    ECGDocument record;
    if (!readRecord(container, fileName, record))
        return;
    record.setECGIndex(idx);
    record.setImportedFileChecksum(checkSum);
    ECGDBStorage* db = storage();
    auto* dbContainer = new ECGDBDocumentContainer(record, idx, db);
    QPointer<RecordFileRoads> self(this);
    // The container is shared by the two callbacks; exactly one of them runs
    // (neither when the window goes first, and then it is released here).
    auto holder = std::make_shared<std::unique_ptr<ECGDBDocumentContainer>>(dbContainer);
    dbContainer->SaveDocument(
        record, this,
        [self, holder, fileName](ECGIndex) {
            ECGDBDocumentContainer* stored = holder->release();
            if (self)
                self->m_host.load(stored, fileName);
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

void RecordFileRoads::saveFileAs()
{
    ECGDocumentEditor* editor = m_host.editor;
    if (editor->canSaveToDefault()) {
        auto* file = dynamic_cast<FileDocumentContainer*>(editor->currentContainer());
        const QString name = file ? file->path() : QString();
        try {
            editor->SaveDocument();
        } catch (const std::exception& e) {
            qDebug().noquote().nospace() << "cannot save file [" << name << "]: " << QString::fromLocal8Bit(e.what());
            showError(tr("Невозможно сохранить файл %1").arg(name));
        } catch (...) {
            qDebug().noquote().nospace() << "cannot save file [" << name << "]: unknown error";
            showError(tr("Невозможно сохранить файл %1").arg(name));
        }
        return;
    }
    QString fileName = prompts()->getSaveFileName(
        m_host.window, tr("Укажите файл для сохранения"), QStringLiteral("C:"), tr("Файлы ЭКГ (*.iecg)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + QLatin1String(MainFormatSuffix);

    const QString failure = tr("Невозможно сохранить файл %1").arg(fileName);
    std::unique_ptr<ECGDocumentContainer> container(FSContainerProvider::Instance()->GetDocumentContainer(fileName));
    bool savable = false;
    try {
        savable = container && container->canSave();
    } catch (...) {
    }
    if (!savable) {
        showError(failure);
        return;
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
        return;
    }
    showError(failure);
}

void RecordFileRoads::showDatabase()
{
    ECGDBStorage* db = storage();
    DataBrowserDialog dialog(m_host.window);
    auto* model = new ECGDBTableModel(db, m_host.window);
    dialog.setDataModel(model, db);
    MainWindowPrompts* asked = prompts();
    dialog.setModalRun([asked](QDialog* inner) { return asked->runModal(*inner); });
    dialog.setSaveFilePrompt([asked](QWidget* parent, const QString& caption, const QString& directory,
                                     const QString& filter) {
        return asked->getSaveFileName(parent, caption, directory, filter);
    });
    dialog.setWarningBox(
        [asked](QWidget* parent, const QString& title, const QString& text) { asked->warning(parent, title, text); });
    if (m_host.printForm)
        dialog.setPrintFormFactory(m_host.printForm);
    const int result = prompts()->runModal(dialog);
    if (result == QDialog::Accepted) {
        qDebug() << "database dialog accepted!\n";
        const ECGIndex index = dialog.selectedECGIndex();
        if (!index.isEmpty())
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
        ECGDocumentContainer* container = FSContainerProvider::Instance()->GetDocumentContainer(fileName);
        if (!container)
            continue;
        if (m_host.load(container, fileName))
            return true;
        // Refused as a whole (the recorder monitors): the load function has
        // told the user once, and the other files would only repeat it.
        if (m_host.loadsBlocked && m_host.loadsBlocked())
            return false;
    }
    return false;
}
