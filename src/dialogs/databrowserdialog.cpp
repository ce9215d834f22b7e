/*
 * Lets the user filter, open, print and delete ECG records through a table model and a storage,
 * both supplied by setDataModel(). A right click stores the record in selectedIndex, and the menu
 * actions work on that. Each storage request passes through awaited(), gets its two handlers from
 * onResponseSettled() and ends in release(); the destructor lets go of those still pending.
 * Message boxes, the file prompt, modal runs and the print form are replaceable functions. Opening
 * a record only accepts the dialog: the caller then reads selectedECGIndex().
 */
#include "dialogs/databrowserdialog.h"

#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgdbtablemodel.h"
#include "dialogs/dbextendedsearchdialog.h"
#include "dialogs/dbheaderview.h"
#include "dialogs/printfailurelistener.h"
#include "dialogs/savefilechoice.h"
#include "model/responsesettle.h"
#include "reports/printform.h"
#include "ui_databrowserdialog.h"

#include <QAction>
#include <QDateEdit>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kRandomRecords = 1000000;

// A request failed; the dialog stays as it was.
void logFailure(const char* what, const QString& message)
{
    qDebug().noquote().nospace() << what << message << "\n";
}

} // namespace

// Builds the table, its filter header and the context menu. No database request is made until
// setDataModel().
DataBrowserDialog::DataBrowserDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DataBrowserDialog)
    , m_modalRun([](QDialog* dialog) { return dialog->exec(); })
    , m_saveFilePrompt([](QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter) {
        // The browser asks itself, once it has the final name.
        return QFileDialog::getSaveFileName(
            parent, caption, directory, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    })
    , m_warningBox([](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    })
    , m_confirmBox([](QWidget* parent, const QString& title, const QString& text) {
        // No is the default button, so a stray Enter neither deletes a record nor replaces a file.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    })
    , m_printFormFactory([](const ECGDocument& document, const QString& pdfFileName) -> QWidget* {
        return printform::forPDFFile(document, pdfFileName);
    })
{
    ui->setupUi(this);
    setFixedSize(912, height());

    QTableView* table = ui->tblMain;
    table->setSortingEnabled(true);
    table->setAlternatingRowColors(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    header = new DBHeaderView(table);
    table->setHorizontalHeader(header);

    contextMenu = new QMenu(table);
    // The texts stay empty until retranslateMenu(), which also serves a later language change.
    actionOpen = contextMenu->addAction(QIcon(QStringLiteral(":/buttons/open-normal")), QString());
    actionSend = contextMenu->addAction(QIcon(QStringLiteral(":/buttons/send-normal")), QString());
    actionDelete = contextMenu->addAction(QIcon(QStringLiteral(":/buttons/trash-normal")), QString());
    actionPrint = contextMenu->addAction(QIcon(QStringLiteral(":/buttons/print-normal")), QString());
    retranslateMenu();

    connect(ui->btnAdvancedSearch, &QPushButton::clicked, this, &DataBrowserDialog::onAdvancedSearch);
    connect(ui->btnGenerate, &QPushButton::clicked, this, &DataBrowserDialog::onGenerate);
    connect(table, &QWidget::customContextMenuRequested, this,
        &DataBrowserDialog::onCustomContextMenuRequested);
    connect(ui->btnReset, &QPushButton::clicked, header, &DBHeaderView::resetFilterValues);
    connect(actionOpen, &QAction::triggered, this, &DataBrowserDialog::onECGOpen);
    connect(actionSend, &QAction::triggered, this, &DataBrowserDialog::onECGSend);
    connect(actionDelete, &QAction::triggered, this, &DataBrowserDialog::onECGDelete);
    connect(actionPrint, &QAction::triggered, this, &DataBrowserDialog::onECGPrint);
    connect(header, &DBHeaderView::filterValueChanged, this, &DataBrowserDialog::onFilterValueChanged);

    // A search that cannot read the database says so under the table
    // instead of showing an empty table.
    searchFailure = new QLabel(this);
    searchFailure->setObjectName(QStringLiteral("lblSearchError"));
    searchFailure->setTextFormat(Qt::PlainText);
    searchFailure->setText(tr("Ошибка при получении данных ЭКГ"));
    searchFailure->setVisible(false);
    ui->verticalLayout->addWidget(searchFailure);
}

DataBrowserDialog::~DataBrowserDialog()
{
    // Answers that have not reached their handlers (which never run now) go
    // as soon as they settle, not with the storage.
    for (const QPointer<ECGDBStorageResponse>& response : qAsConst(m_awaited)) {
        // A response destroyed in the meantime reads as null here.
        if (response)
            response->releaseWhenSettled();
    }
    delete ui;
}

// Notes a request's response so that the destructor can find it, and returns it so that the call
// can wrap the request. A null response is passed on without being noted.
ECGDBStorageResponse* DataBrowserDialog::awaited(ECGDBStorageResponse* response)
{
    if (response)
        m_awaited.append(response);
    return response;
}

// Both the success and the failure handler of a request have to call this, or the response stays
// noted until the dialog goes. Deletion is deferred, so a handler may release the very response it
// is running for.
void DataBrowserDialog::release(ECGDBStorageResponse* response)
{
    m_awaited.removeAll(response);
    response->deleteLater();
}

// The function must be callable, as it is run without a check; the same goes for the file prompt
// and the warning box.
void DataBrowserDialog::setModalRun(ModalRun run)
{
    m_modalRun = std::move(run);
}

void DataBrowserDialog::setSaveFilePrompt(SaveFilePrompt prompt)
{
    m_saveFilePrompt = std::move(prompt);
}

void DataBrowserDialog::setWarningBox(WarningBox box)
{
    m_warningBox = std::move(box);
}

// An empty function counts as No: nothing is deleted, and a question about replacing a file is
// refused.
void DataBrowserDialog::setConfirmBox(ConfirmBox box)
{
    m_confirmBox = std::move(box);
}

// With an empty factory, or one that returns null, printDocument() logs it and stops. A form it
// returns must have the signals succeeded(), cancelled() and failed(), and is owned by the print
// dialog from then on.
void DataBrowserDialog::setPrintFormFactory(PrintFormFactory factory)
{
    m_printFormFactory = std::move(factory);
}

void DataBrowserDialog::setDataModel(ECGDBTableModel* tableModel, ECGDBStorage* dbStorage)
{
    // Neither the model nor the storage is owned: the destructor deletes neither, and both may be
    // null.
    model = tableModel;
    storage = dbStorage;
    ui->tblMain->setModel(tableModel);
    if (tableModel) {
        header->setFilters(tableModel->filters());
        // Works on the header's editors, so the filters have to be set first.
        showWholeYears();
        connect(tableModel, &ECGDBTableModel::searchFailed, searchFailure, [this] {
            searchFailure->setVisible(true);
        });
        connect(tableModel, &ECGDBTableModel::searchSucceeded, searchFailure, [this] {
            searchFailure->setVisible(false);
        });
        // The row of a refused removal stays; the user learns why.
        connect(tableModel, &ECGDBTableModel::removeFailed, this,
            [this](const QString& message) { m_warningBox(this, tr("Ошибка"), message); });
        // Comes after the connections, so that a failure it leads to is shown.
        tableModel->setSearchCriteria(ECGFullSearchCriteria());
    }
    loadAvailableData();
    // The header has sections only once the model is set. The five widths make 256 + 4 * 128 = 768
    // pixels of the dialog's fixed 912.
    header->resizeSection(0, 256);
    for (int column = 1; column <= 4; ++column)
        header->resizeSection(column, 128);
}

// The record under the last right click, not the table's selected row; empty again once its
// deletion has been requested.
ECGIndex DataBrowserDialog::selectedECGIndex() const
{
    return selectedIndex;
}

// Requests the users and devices that the extended search offers. The two answers are independent
// and may come in either order. A failed request, or an answer of another type, leaves the
// previous list in place, and a search dialog opened before the answers gets the lists as they
// stand.
void DataBrowserDialog::loadAvailableData()
{
    if (!storage)
        return;
    ECGDBStorageResponse* users = awaited(storage->getAllUsersAsync());
    onResponseSettled(
        users, this,
        [this, users]() {
            const QVariant data = users->responseData();
            if (data.canConvert<QList<DBUserAccount>>())
                availableUsers = data.value<QList<DBUserAccount>>();
            release(users);
        },
        [this, users](const QString& message) {
            logFailure("user list request failed: ", message);
            release(users);
        });
    ECGDBStorageResponse* devices = awaited(storage->getAllDevicesAsync());
    onResponseSettled(
        devices, this,
        [this, devices]() {
            const QVariant data = devices->responseData();
            if (data.canConvert<QList<DBDevice>>())
                availableDevices = data.value<QList<DBDevice>>();
            release(devices);
        },
        [this, devices](const QString& message) {
            logFailure("device list request failed: ", message);
            release(devices);
        });
}

void DataBrowserDialog::onCustomContextMenuRequested(const QPoint& pos)
{
    // `pos` is in the viewport's coordinates, hence the mapping through the viewport below.
    // popup() returns at once; the chosen action runs later and relies on the two indexes saved
    // here.
    contextIndex = ui->tblMain->indexAt(pos);
    selectedIndex = model ? model->ecgIndexAt(contextIndex) : ECGIndex();
    contextMenu->popup(ui->tblMain->viewport()->mapToGlobal(pos));
}

void DataBrowserDialog::onFilterValueChanged(int column, const QVariant& value)
{
    if (model)
        model->onFilterValueChanged(column, value);
}

// Without a chosen record the dialog stays open, so after Accepted the caller can count on a
// non-empty index. Loading the record is left to the caller.
void DataBrowserDialog::onECGOpen()
{
    if (!selectedIndex.isEmpty())
        accept();
}

void DataBrowserDialog::onECGSend()
{
    qDebug().nospace() << "send ecg at: " << contextIndex << "\n";
}

// Checks the record twice: before the question, to spare the user a pointless one, and again in
// requestRemoval(), because the list can change while the question is open.
void DataBrowserDialog::onECGDelete()
{
    if (!model || selectedIndex.isEmpty())
        return;
    // The record the user chose, by its identity: the question's event loop
    // delivers answers (an earlier removal, a new search) that move the rows.
    const ECGIndex chosen = selectedIndex;
    // Its removal was asked already; the answer to that one will tell.
    if (model->isRemoving(chosen)) {
        qDebug().noquote() << "the record to delete is being deleted already\n";
        return;
    }
    // While the model refills, a missing row does not prove that the record is gone. The question
    // is then asked anyway and requestRemoval() decides.
    if (!holds(chosen) && !model->isRefilling()) {
        listChanged();
        return;
    }
    // A patient's record goes only when the user says so.
    if (!m_confirmBox || !m_confirmBox(this, QString(), tr("Удалить запись?")))
        return;
    switch (model->requestRemoval(chosen)) {
    case ECGDBTableModel::RemovalRequest::Sent:
        break;
    case ECGDBTableModel::RemovalRequest::OnItsWay:
        qDebug().noquote() << "the record to delete is being deleted already\n";
        break;
    case ECGDBTableModel::RemovalRequest::NotListed:
        listChanged();
        return;
    }
    // The selection may have changed during the question; only the record just dealt with is
    // cleared, so that the menu cannot act on it again.
    if (selectedIndex == chosen) {
        contextIndex = QModelIndex();
        selectedIndex = ECGIndex();
    }
}

void DataBrowserDialog::listChanged()
{
    qDebug().noquote() << "the record to delete has left the list\n";
    m_warningBox(this, tr("Ошибка"), tr("Список записей изменился, запись не удалена."));
}

// Looks through the listed rows for the record's identity, since row numbers shift with each new
// search. Without a model the answer is false.
bool DataBrowserDialog::holds(const ECGIndex& index) const
{
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (model->ecgIndexAt(model->index(row, 0)) == index)
            return true;
    }
    return false;
}

void DataBrowserDialog::onECGPrint()
{
    if (!model || selectedIndex.isEmpty())
        return;
    ECGDBStorageResponse* response = awaited(model->loadDocumentAsync(selectedIndex));
    onResponseSettled(
        response, this,
        [this, response]() {
            const QVariant data = response->responseData();
            // The data is taken out and the response released first, because printDocument() runs
            // modal dialogs and may not return for a long time.
            release(response);
            if (data.canConvert<ECGDocument>())
                printDocument(data.value<ECGDocument>());
        },
        [this, response](const QString& message) {
            logFailure("cannot load the record to print: ", message);
            release(response);
        });
}

// Asks for the PDF's name, then runs the print form inside a modal dialog that closes on the
// form's own signals. There are three endings: success opens the file, failure shows a warning,
// and cancelling does neither.
void DataBrowserDialog::printDocument(const ECGDocument& document)
{
    const QString typed = m_saveFilePrompt(
        this, tr("Укажите PDF-файл для сохранения"), QDir::homePath(), tr("Файлы PDF (*.pdf)"));
    // The final name first, then the question before a file of that name is
    // replaced.
    const QString fileName = SaveFileChoice::withSuffix(typed, QStringLiteral(".pdf"));
    // Without a name there is nothing to print to, so it stops before a form is built.
    if (fileName.isEmpty())
        return;
    if (!SaveFileChoice::mayReplace({ fileName }, [this](const QString& text) {
            return m_confirmBox && m_confirmBox(this, QString(), text);
        }))
        return;

    QWidget* form = m_printFormFactory ? m_printFormFactory(document, fileName) : nullptr;
    if (!form) {
        qDebug().noquote() << "no print form to print with\n";
        return;
    }
    auto printDialog = std::make_unique<QDialog>(this);
    auto* layout = new QVBoxLayout(printDialog.get());
    layout->setContentsMargins(0, 0, 0, 0);
    form->setContentsMargins(0, 0, 0, 0);
    // The layout makes the form a child of the print dialog, so both are deleted together when
    // this method returns.
    layout->addWidget(form);

    QDialog* dialog = printDialog.get();
    PrintFailureListener outcome(form, dialog);
    // Connected by name because the factory returns a plain QWidget. A missing or renamed signal
    // shows up only at run time, and the dialog would then not close by itself.
    connect(form, SIGNAL(succeeded()), dialog, SLOT(accept()));
    connect(form, SIGNAL(cancelled()), dialog, SLOT(reject()));
    connect(form, SIGNAL(failed()), &outcome, SLOT(onFailed()));

    const int result = m_modalRun(dialog);
    if (result == QDialog::Accepted) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    } else if (outcome.failed) {
        qDebug().noquote().nospace() << "printing failed: " << outcome.text << "\n";
        m_warningBox(this, tr("Ошибка"), outcome.text);
    }
}

// Starts from the criteria last accepted. Rejecting leaves them and the table alone; accepting
// keeps them for the next time even when there is no model.
void DataBrowserDialog::onAdvancedSearch()
{
    DBExtendedSearchDialog dialog(this);
    dialog.setAvailableUsers(availableUsers);
    dialog.setAvailableDevices(availableDevices);
    // The lists go in before the criteria: an item can be selected by its value, as
    // setComboBoxValue() does, only once it is there.
    dialog.setSearchCriteria(searchCriteria);
    dialog.show();
    if (m_modalRun(&dialog) == QDialog::Accepted) {
        qDebug().noquote() << "extended search dialog accepted!\n";
        searchCriteria = dialog.searchCriteria();
        if (model)
            model->setSearchCriteria(searchCriteria);
    } else {
        qDebug().noquote() << "extended search dialog rejected!\n";
    }
}

// Asks the storage for a million random records. On success the current search is repeated and the
// user and device lists are reloaded, since both may have changed; on failure the table stays as
// it is.
void DataBrowserDialog::onGenerate()
{
    if (!storage)
        return;
    ECGDBStorageResponse* response = awaited(storage->generateRandomAsync(kRandomRecords));
    onResponseSettled(
        response, this,
        [this, response]() {
            if (model)
                model->setSearchCriteria(searchCriteria);
            loadAvailableData();
            release(response);
        },
        [this, response](const QString& message) {
            logFailure("generating test records failed: ", message);
            release(response);
        });
}

void DataBrowserDialog::retranslateMenu()
{
    actionOpen->setText(tr("Открыть"));
    actionSend->setText(tr("Отправить"));
    actionDelete->setText(tr("Удалить"));
    actionPrint->setText(tr("Распечатать"));
}

void DataBrowserDialog::showWholeYears()
{
    // The received range's editors see to themselves.
    for (QWidget* input : header->inputs()) {
        if (auto* date = qobject_cast<QDateEdit*>(input)) {
            // Changing the format must not reach onFilterValueChanged() as if the user had entered
            // a date.
            const QSignalBlocker blocker(date);
            date->setDisplayFormat(ECGDBTableModel::dateFormat());
        }
    }
}

// On a language change every text set in code has to be renewed here, as retranslateUi() knows
// only those of the form.
void DataBrowserDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        if (searchFailure)
            searchFailure->setText(tr("Ошибка при получении данных ЭКГ"));
        retranslateMenu();
        showWholeYears();
        if (model) {
            header->setFilterDescriptions(model->filters());
            // Makes the view ask for the column titles again; the last section is the count minus
            // one, so five columns give 0 to 4.
            emit model->headerDataChanged(Qt::Horizontal, 0, model->columnCount(QModelIndex()) - 1);
        }
    }
    QDialog::changeEvent(event);
}
