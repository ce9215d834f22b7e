/*
 * Ties a file list, its buttons and two labels to a view model that does the actual file work. The
 * view model's change signal leads to updateFileList(), which refills the rows; a change of the
 * selected rows leads to selectFiles(), which passes the names back. Open, delete and refresh
 * clicks then go straight to the view model without a name, so its selection has to be current
 * before a click. setViewModel() makes these connections, and showing the dialog activates the
 * view model.
 */
#include "dialogs/devicefilesdialog.h"

#include "ui_devicefilesdialog.h"
#include "viewmodels/devicefilesvm.h"

#include <QEvent>
#include <QListWidgetItem>

namespace {

constexpr int FileNameRole = Qt::UserRole;

} // namespace

DeviceFilesDialog::DeviceFilesDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DeviceFilesDialog)
{
    ui->setupUi(this);
    // The message names the file and quotes the device: never markup.
    ui->lblOpenError->setTextFormat(Qt::PlainText);
    // Over the empty list; it takes no clicks from it.
    ui->lblListNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateButtons();
    updateListNote();
}

DeviceFilesDialog::~DeviceFilesDialog()
{
    delete ui;
}

void DeviceFilesDialog::setViewModel(DeviceFilesVM* pVM)
{
    // The buttons and the list outlive a view model, so connections left from an earlier binding
    // would make one click run its slots twice.
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_vm = pVM;
    updateListNote();
    if (!pVM)
        return;
    // Slots run in the order they were connected. clearMessage() therefore comes before open() and
    // remove(): a failure reported during the call would otherwise have its message erased at
    // once. Cancel likewise reaches the view model before the dialog closes.
    m_connections = {
        connect(ui->lwFileList, &QListWidget::itemSelectionChanged, this,
            &DeviceFilesDialog::selectFiles),
        connect(ui->btnOpen, &QPushButton::clicked, this, &DeviceFilesDialog::clearMessage),
        connect(ui->btnOpen, &QPushButton::clicked, pVM, &DeviceFilesVM::open),
        connect(ui->btnRefresh, &QPushButton::clicked, this, &DeviceFilesDialog::clearMessage),
        connect(ui->btnRefresh, &QPushButton::clicked, pVM, &DeviceFilesVM::refresh),
        connect(ui->btnDelete, &QPushButton::clicked, this, &DeviceFilesDialog::clearMessage),
        connect(ui->btnDelete, &QPushButton::clicked, pVM, &DeviceFilesVM::remove),
        connect(ui->btnCancel, &QPushButton::clicked, pVM, &DeviceFilesVM::cancel),
        connect(ui->btnCancel, &QPushButton::clicked, this, &DeviceFilesDialog::reject),
        connect(pVM, &DeviceFilesVM::fileNamesModified, this, &DeviceFilesDialog::updateFileList),
        connect(pVM, &DeviceFilesVM::fileLoaded, this, &DeviceFilesDialog::accept),
        connect(pVM, &DeviceFilesVM::fileOpenFailed, this, &DeviceFilesDialog::onFileOpenFailed),
    };
    // A dialog already on screen gets no new showEvent() for this view model; a hidden one is
    // activated there.
    if (isVisible())
        pVM->activate();
}

void DeviceFilesDialog::updateFileList()
{
    if (!m_vm)
        return;
    // Read before the selection is cleared, as the name is needed to find the row again.
    const QString selected = m_vm->selectedFileName();
    // The view model's selection follows the rows selected again below.
    m_vm->clearSelection();
    ui->lwFileList->clear();
    QListWidgetItem* again = nullptr;
    const QList<QString> names = m_vm->currentFileNames();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, ui->lwFileList);
        item->setData(FileNameRole, name);
        // The first match wins: with "b" selected and the new names "a", "b", "b", the second row
        // is chosen. An empty name matches no row.
        if (!again && !selected.isEmpty() && name == selected)
            again = item;
    }
    // Selecting the row emits itemSelectionChanged, so selectFiles() hands the name back to the
    // view model. When the file is no longer listed, nothing is handed back.
    if (again)
        again->setSelected(true);
    updateButtons();
    updateListNote();
}

void DeviceFilesDialog::selectFiles()
{
    updateButtons();
    if (!m_vm)
        return;
    // All selected names are added, but just the first one in the order of selectedItems() becomes
    // the current file.
    QString first;
    bool found = false;
    const QList<QListWidgetItem*> items = ui->lwFileList->selectedItems();
    for (QListWidgetItem* item : items) {
        const QVariant data = item->data(FileNameRole);
        if (!data.canConvert<QString>())
            continue;
        const QString name = data.toString();
        m_vm->addSelectedFile(name);
        if (!found) {
            first = name;
            found = true;
        }
    }
    if (found)
        m_vm->selectFile(first);
}

void DeviceFilesDialog::updateButtons()
{
    const bool selected = !ui->lwFileList->selectedItems().isEmpty();
    ui->btnOpen->setEnabled(selected);
    ui->btnDelete->setEnabled(selected);
}

void DeviceFilesDialog::updateListNote()
{
    ui->lblListNote->setVisible(m_vm && m_vm->deviceMonitoring() && ui->lwFileList->count() == 0);
}

void DeviceFilesDialog::onFileOpenFailed(const QString& message)
{
    ui->lblOpenError->setText(message);
}

void DeviceFilesDialog::clearMessage()
{
    ui->lblOpenError->clear();
}

void DeviceFilesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_vm)
        m_vm->activate();
    // No connected signal reports a change of the monitoring state, so the note is worked out
    // again on every show.
    updateListNote();
}

void DeviceFilesDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}
