#include "dialogs/founddeviceswidget.h"

#include "devices/compounddevice.h"
#include "viewmodels/founddevicesvm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

namespace {

enum Column { ConnectColumn, RemoveColumn, NameColumn, ModelColumn, AddressColumn, AutoColumn };
constexpr int ColumnCount = 6;
constexpr int ColumnStretch[ColumnCount] = { 0, 0, 0, 1, 1, 0 };
constexpr int RowMinimumHeight = 8;

} // namespace

FoundDevicesWidget::FoundDevicesWidget(QWidget* parent)
    : FoundDevicesWidget(nullptr, parent)
{ }

FoundDevicesWidget::FoundDevicesWidget(FoundDevicesVM* pVM, QWidget* parent)
    : QWidget(parent)
    // Shared by all rows, so each picture is read once, not once per row.
    , m_connectIcon(QStringLiteral(":/buttons/connect-found"))
    , m_removeIcon(QStringLiteral(":/buttons/remove-connection"))
{
    setViewModel(pVM);
    setupLayout();
    finishLayout();
}

void FoundDevicesWidget::setViewModel(FoundDevicesVM* pVM)
{
    disconnect(m_listConnection);
    m_vm = pVM;
    if (!pVM)
        return;
    if (isVisible())
        pVM->activate();
    m_listConnection = connect(
        pVM, &FoundDevicesVM::deviceListChanged, this, &FoundDevicesWidget::onDeviceListChanged);
}

void FoundDevicesWidget::setupLayout()
{
    // Painted once when the rebuild is over (see finishLayout).
    setUpdatesEnabled(false);
    if (m_layout) {
        // The old rows leave the widget at once, inside one hidden holder
        // that is deleted once control is back in the event loop: the
        // rebuild may run inside a click of one of these buttons. Moved
        // after the grid has gone, they cost no layout any work.
        delete m_layout;
        m_layout = nullptr;
        m_header.clear();
        const QList<QWidget*> old
            = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        auto* retired = new QWidget(this);
        retired->hide();
        for (QWidget* widget : old) {
            widget->setObjectName(QString());
            widget->setParent(retired);
        }
        retired->deleteLater();
    }
    m_layout = new QGridLayout(this);
    // Laid out once when all rows are in (see finishLayout).
    m_layout->setEnabled(false);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    for (int column = 0; column < ColumnCount; ++column) {
        auto* label = new QLabel(this);
        m_header.append(label);
        place(label, 0, column, Qt::AlignHCenter);
        m_layout->setColumnStretch(column, ColumnStretch[column]);
    }
    retranslateHeader();
    m_layout->setSpacing(4);
}

void FoundDevicesWidget::place(QWidget* widget, int row, int column, Qt::Alignment alignment)
{
    m_layout->addWidget(widget, row, column, alignment);
    // Shown now, while the grid is disabled: each child shown later on its
    // own would lay out the whole grid again, which makes a rebuild of n rows
    // cost n times a layout of n rows.
    if (isVisible())
        widget->show();
}

void FoundDevicesWidget::finishLayout()
{
    m_layout->setEnabled(true);
    m_layout->invalidate();
    if (isVisible())
        m_layout->activate();
    setUpdatesEnabled(true);
}

void FoundDevicesWidget::retranslateHeader()
{
    const QString texts[ColumnCount] = { tr("Подключить"), tr("Удалить"), tr("Название"),
        tr("Модель"), tr("Адрес"), tr("Авто") };
    for (int column = 0; column < m_header.size() && column < ColumnCount; ++column)
        m_header.at(column)->setText(texts[column]);
}

void FoundDevicesWidget::onDeviceListChanged()
{
    setupLayout();
    if (m_vm) {
        const QList<CompoundDevice*> devices = m_vm->allDevices();
        for (CompoundDevice* device : devices)
            addDevice(device);
    }
    finishLayout();
}

void FoundDevicesWidget::addDevice(CompoundDevice* pDev)
{
    const QPointer<CompoundDevice> device(pDev);
    if (!device)
        return;
    const int row = m_layout->rowCount();
    const QString index = QString::number(row - 1);

    auto* connectButton = new QToolButton(this);
    connectButton->setObjectName(QStringLiteral("btnConnect") + index);
    connectButton->setIcon(m_connectIcon);
    connect(connectButton, &QToolButton::clicked, this, [this, device] {
        if (device && m_vm)
            m_vm->connectDevice(device.data());
    });
    place(connectButton, row, ConnectColumn, Qt::AlignHCenter);

    auto* removeButton = new QToolButton(this);
    removeButton->setObjectName(QStringLiteral("btnRemove") + index);
    removeButton->setIcon(m_removeIcon);
    removeButton->setEnabled(false);
    place(removeButton, row, RemoveColumn, Qt::AlignHCenter);

    const struct
    {
        const char* name;
        QString text;
        int column;
    } texts[] = {
        { "lblName", device->deviceName(), NameColumn },
        { "lblModel", device->modelName(), ModelColumn },
        { "lblAddress", device->deviceAddress(), AddressColumn },
    };
    for (const auto& text : texts) {
        // The device's own texts: never read as markup.
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(text.text);
        label->setObjectName(QLatin1String(text.name) + index);
        place(label, row, text.column);
    }

    auto* autoBox = new QCheckBox(this);
    autoBox->setObjectName(QStringLiteral("chkAuto") + index);
    autoBox->setEnabled(false);
    place(autoBox, row, AutoColumn, Qt::AlignHCenter);

    m_layout->setRowMinimumHeight(row, RowMinimumHeight);
}

void FoundDevicesWidget::clear()
{
    if (!m_layout)
        return;
    for (int row = 1; row < m_layout->rowCount(); ++row) {
        for (int column = 0; column < m_layout->columnCount(); ++column) {
            QLayoutItem* item = m_layout->itemAtPosition(row, column);
            if (!item)
                continue;
            m_layout->removeItem(item);
            delete item;
        }
    }
}

void FoundDevicesWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_vm)
        m_vm->activate();
}

void FoundDevicesWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_vm)
        m_vm->deactivate();
}

void FoundDevicesWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateHeader();
    QWidget::changeEvent(event);
}
