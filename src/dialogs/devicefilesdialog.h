#pragma once

#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class DeviceFilesVM;

namespace Ui {
class DeviceFilesDialog;
}

// The record files in the connected device's memory: open one (exec() then
// returns Accepted), read the list again, remove one, or leave. The view
// model does the work; the dialog reads the list when it is shown.
//
// "Открыть" and "Удалить" act on the view model's selected file and are
// enabled only while a row is selected. A refilled list selects the row of
// that file again when it is still listed, so what the buttons act on is
// always what the list shows selected. An open that fails shows its message
// in a line under the list until the next open, refresh or removal. While
// the recorder monitors the device, an empty list carries a note that the
// device sends no file list during monitoring.
class DeviceFilesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeviceFilesDialog(QWidget* parent = nullptr);
    ~DeviceFilesDialog() override;

public slots:
    void setViewModel(DeviceFilesVM* pVM);
    void updateFileList();
    void selectFiles();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void onFileOpenFailed(const QString& message);

private:
    void updateButtons();
    // Shows the monitoring note over an empty list while the device monitors.
    void updateListNote();
    void clearMessage();

    Ui::DeviceFilesDialog* ui;
    QPointer<DeviceFilesVM> m_vm;
    QList<QMetaObject::Connection> m_connections;
};
