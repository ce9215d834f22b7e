#pragma once

#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class LANAdvancedSearchVM;

namespace Ui {
class LANAdvancedSearchDialog;
}

// Asks for the first and the last address of the range a network search
// probes. It only edits its view model; whoever runs it reads the range from
// the view model's options once it has been accepted. OK accepts whatever
// the fields hold: a text that is no address leaves the view model's range
// at the last valid one.
class LANAdvancedSearchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LANAdvancedSearchDialog(QWidget* parent = nullptr);
    ~LANAdvancedSearchDialog() override;

public slots:
    void setVM(LANAdvancedSearchVM* pVM);
    void onOKClicked();
    void onCancelClicked();
    void onOptionsChanged();
    void onError(const QString& errorText);

protected:
    void changeEvent(QEvent* event) override;

private:
    void disconnectViewModel();

    Ui::LANAdvancedSearchDialog* ui;
    QPointer<LANAdvancedSearchVM> m_vm;
    QList<QMetaObject::Connection> m_connections;
};
