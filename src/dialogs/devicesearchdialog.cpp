/*
 * Connects the search buttons and one list of found devices per tab to a main search view model.
 * Clicks ask it to start or stop; its signals come back queued and change the button text, open
 * the range dialog or accept this dialog. A device chosen while a search runs only stops that
 * search, and the dialog is accepted when the end of the search is announced. setViewModel() can
 * be called again and replaces the connections and the lists.
 */
#include "dialogs/devicesearchdialog.h"

#include "devices/advanceddevicesearchoptions.h"
#include "devices/compounddevice.h"
#include "devices/devicemetatypes.h"
#include "dialogs/founddeviceswidget.h"
#include "dialogs/lanadvancedsearchdialog.h"
#include "ui_devicesearchdialog.h"
#include "viewmodels/connectionbasedsearchvm.h"
#include "viewmodels/lanadvancedsearchvm.h"
#include "viewmodels/maindevicesearchvm.h"

#include <QEvent>
#include <QVBoxLayout>

DeviceSearchDialog::DeviceSearchDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DeviceSearchDialog)
    , m_runRangeDialog([](LANAdvancedSearchDialog* dialog) { return dialog->exec(); })
{
    ui->setupUi(this);
}

DeviceSearchDialog::~DeviceSearchDialog()
{
    delete ui;
}

void DeviceSearchDialog::setRangeDialogRunner(RangeDialogRunner runner)
{
    m_runRangeDialog = std::move(runner);
}

void DeviceSearchDialog::setViewModel(MainDeviceSearchVM* pVM)
{
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    // The lists are held as QPointers because a page may already have deleted its list. Deletion
    // waits for the event loop, so a rebinding set off from inside one of these lists does not
    // destroy it under its own call.
    for (const QPointer<FoundDevicesWidget>& list : qAsConst(m_lists)) {
        if (list)
            list->deleteLater();
    }
    m_lists.clear();

    m_vm = pVM;
    if (!pVM)
        return;
    // Done before the queued connections below are used: a queued signal stores its arguments,
    // which needs their types known to the meta-object system.
    registerDeviceMetaTypes();
    // Queued delivery lets the view model finish the call that emitted a signal before this dialog
    // closes or runs a nested modal dialog in answer.
    m_connections = {
        connect(ui->btnSearch, &QPushButton::clicked, this, &DeviceSearchDialog::onSearch),
        connect(ui->btnExtendedSearch, &QPushButton::clicked, this,
            &DeviceSearchDialog::onAdvancedSearch, Qt::QueuedConnection),
        connect(ui->btnCancel, &QPushButton::clicked, this, &DeviceSearchDialog::onCancel),
        connect(pVM, &MainDeviceSearchVM::activeSearchChanged, this,
            &DeviceSearchDialog::onActiveSearchChanged, Qt::QueuedConnection),
        connect(pVM, &MainDeviceSearchVM::advancedSeachDataRequest, this,
            &DeviceSearchDialog::onAdvancedSearchDataRequest, Qt::QueuedConnection),
        connect(pVM, &MainDeviceSearchVM::searchStarted, this,
            &DeviceSearchDialog::onSearchStarted, Qt::QueuedConnection),
        connect(pVM, &MainDeviceSearchVM::searchFinished, this,
            &DeviceSearchDialog::onSearchFinished, Qt::QueuedConnection),
        connect(pVM, &MainDeviceSearchVM::deviceConnectRequested, this,
            &DeviceSearchDialog::onDeviceConnectRequested, Qt::QueuedConnection),
    };

    const struct
    {
        DeviceConnectionType type;
        QWidget* page;
    } pages[] = {
        { DeviceConnectionType::UART, ui->tabUSB },
        { DeviceConnectionType::LAN, ui->tabLAN },
        { DeviceConnectionType::BLE, ui->tabBluetooth },
    };
    // A tab stays usable only if its transport is supported and a search object exists for it;
    // otherwise it gets no list and is disabled.
    for (const auto& page : pages) {
        ConnectionBasedSearchVM* search = pVM->supports(page.type)
            ? pVM->connectionSearch(page.type)
            : nullptr;
        if (search)
            addFoundDeviceWidget(search, page.page);
        page.page->setEnabled(search != nullptr);
    }
}

void DeviceSearchDialog::addFoundDeviceWidget(ConnectionBasedSearchVM* pVM, QWidget* page)
{
    // A page keeps its one layout; a list from an earlier binding leaves it.
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout)
        layout = new QVBoxLayout(page);
    // Collected before the new list is made, so that one is not caught. Lists that setViewModel()
    // has just scheduled for deletion are still children here; without leaving the layout and
    // hiding they would show beside the new one until the event loop deletes them.
    const QList<FoundDevicesWidget*> old
        = page->findChildren<FoundDevicesWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (FoundDevicesWidget* list : old) {
        layout->removeWidget(list);
        list->hide();
        list->deleteLater();
    }

    auto* list = new FoundDevicesWidget(page);
    layout->addWidget(list, 1, Qt::AlignTop);
    list->setViewModel(pVM);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const DeviceConnectionType type = pVM->supportedConnectionType();
    if (FoundDevicesWidget* previous = m_lists.value(type))
        previous->deleteLater();
    m_lists.insert(type, list);
}

void DeviceSearchDialog::onSearch()
{
    if (!m_vm)
        return;
    if (m_vm->searchActive())
        m_vm->stopSearch();
    else
        m_vm->startSearch();
}

void DeviceSearchDialog::onAdvancedSearch()
{
    // The click arrives queued, so a search may have begun since; the state is checked at
    // delivery.
    if (m_vm && !m_vm->searchActive())
        m_vm->startAdvancedSearch();
}

void DeviceSearchDialog::onCancel()
{
    reject();
}

void DeviceSearchDialog::reject()
{
    // Also a search whose start the device thread has not reported yet: the
    // stop reaches the manager after the start.
    if (m_vm && (m_vm->searchActive() || m_vm->searchRequested()))
        m_vm->stopSearch();
    QDialog::reject();
}

void DeviceSearchDialog::onActiveSearchChanged()
{
    if (m_vm)
        ui->btnExtendedSearch->setEnabled(m_vm->supportsAdvancedSearch());
}

void DeviceSearchDialog::onAdvancedSearchDataRequest()
{
    // The dialog below edits an address range, which only the LAN transport uses; requests for
    // other transports end here.
    if (!m_vm || m_vm->currentConnectionType() != DeviceConnectionType::LAN)
        return;
    auto* rangeVM = new LANAdvancedSearchVM(this);
    auto* rangeDialog = new LANAdvancedSearchDialog(this);
    rangeDialog->setVM(rangeVM);
    const int result = m_runRangeDialog(rangeDialog);
    // The view model may have gone while the range dialog ran.
    if (result == QDialog::Accepted && m_vm)
        m_vm->startAdvancedSearch(rangeVM->getSearchOptions());
    // Both objects are children of this dialog and would otherwise pile up, one pair per range
    // search, until it is destroyed. The options are read above, while rangeVM still exists.
    rangeDialog->deleteLater();
    rangeVM->deleteLater();
}

void DeviceSearchDialog::onSearchStarted()
{
    ui->btnSearch->setText(tr("Остановить"));
}

void DeviceSearchDialog::onSearchFinished()
{
    ui->btnSearch->setText(tr("Поиск"));
    // One end is announced once per transport: accept once.
    if (m_vm && m_vm->requestedDevice() && isVisible())
        accept();
}

void DeviceSearchDialog::onDeviceConnectRequested(CompoundDevice*)
{
    if (!m_vm)
        return;
    // Accepting waits for the end of the search: onSearchFinished() finds the requested device and
    // closes the dialog then.
    if (m_vm->searchActive()) {
        m_vm->stopSearch();
        return;
    }
    // With no search running, no end will be announced, so the dialog is accepted here. A dialog
    // that was closed while this signal was queued is left as it is.
    if (isVisible())
        accept();
}

void DeviceSearchDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi() puts the form's own caption back on the button, so the stop caption has
        // to be set again during a search.
        const bool searching = m_vm && m_vm->searchActive();
        ui->retranslateUi(this);
        if (searching)
            ui->btnSearch->setText(tr("Остановить"));
    }
    QDialog::changeEvent(event);
}
