#pragma once

#include "devices/deviceconnectiontype.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPointer>

#include <functional>

class CompoundDevice;
class ConnectionBasedSearchVM;
class FoundDevicesWidget;
class LANAdvancedSearchDialog;
class MainDeviceSearchVM;

namespace Ui {
class DeviceSearchDialog;
}

// Finds devices, one transport per tab, and lets the user pick the one to
// connect: exec() returns Accepted once a device was chosen, which the view
// model then holds as requestedDevice(). Searches, stops and range searches
// address the transport whose list was shown last.
//
// Every way out that rejects (the cancel button, Escape, the close button)
// stops a running search first: the device manager ignores a start while a
// search runs, so a search left running would swallow the next one.
class DeviceSearchDialog : public QDialog
{
    Q_OBJECT

public:
    // Runs the range dialog modally and returns its result.
    using RangeDialogRunner = std::function<int(LANAdvancedSearchDialog*)>;

    explicit DeviceSearchDialog(QWidget* parent = nullptr);
    ~DeviceSearchDialog() override;

    // exec() unless replaced (tests show and drive the range dialog).
    void setRangeDialogRunner(RangeDialogRunner runner);

public slots:
    void setViewModel(MainDeviceSearchVM* pVM);
    void reject() override;

private slots:
    void onSearch();
    void onAdvancedSearch();
    void onCancel();
    void onActiveSearchChanged();
    void onAdvancedSearchDataRequest();
    void onSearchStarted();
    void onSearchFinished();
    void onDeviceConnectRequested(CompoundDevice* pDev);

protected:
    void changeEvent(QEvent* event) override;

private:
    void addFoundDeviceWidget(ConnectionBasedSearchVM* pVM, QWidget* page);

    Ui::DeviceSearchDialog* ui;
    QPointer<MainDeviceSearchVM> m_vm;
    QMap<DeviceConnectionType, QPointer<FoundDevicesWidget>> m_lists;
    QList<QMetaObject::Connection> m_connections;
    RangeDialogRunner m_runRangeDialog;
};
