#pragma once

#include "viewmodels/founddevicesvm.h"

#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class CompoundDevice;

class QGridLayout;
class QLabel;

// The table of the devices one search has found: a header row, then one row
// per device with its connect button, a remove button and an "auto" check
// box (both shown disabled: they have no action), and the device's name,
// model and address. Every change of the list rebuilds all rows, reading
// the texts from the devices again.
//
// Rows hold their device as a QPointer: a click on the row of a device that
// is gone does nothing. A rebuild hides the old row widgets and deletes them
// later, so a rebuild that a row's own click sets off never deletes the
// button that sent it.
//
// Object names of the row widgets, n counting the devices from 0:
// "btnConnect<n>", "btnRemove<n>", "lblName<n>", "lblModel<n>",
// "lblAddress<n>", "chkAuto<n>".
class FoundDevicesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FoundDevicesWidget(QWidget* parent = nullptr);
    FoundDevicesWidget(FoundDevicesVM* pVM, QWidget* parent = nullptr);

    FoundDevicesVM* viewModel() const { return m_vm.data(); }

public slots:
    void setViewModel(FoundDevicesVM* pVM);
    void onDeviceListChanged();
    // Takes the device rows out of the grid, leaving their widgets alone.
    void clear();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupLayout();
    void place(QWidget* widget, int row, int column, Qt::Alignment alignment = Qt::Alignment());
    void finishLayout();
    void addDevice(CompoundDevice* pDev);
    void retranslateHeader();

    QPointer<FoundDevicesVM> m_vm;
    QMetaObject::Connection m_listConnection;
    QGridLayout* m_layout = nullptr;
    QList<QLabel*> m_header;
    QIcon m_connectIcon;
    QIcon m_removeIcon;
};
