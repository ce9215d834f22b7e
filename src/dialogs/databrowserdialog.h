#pragma once

#include "database/dbdevice.h"
#include "database/dbuseraccount.h"
#include "database/ecgfullsearchcriteria.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPointer>

#include <functional>

class DBHeaderView;
class ECGDBStorage;
class ECGDBStorageResponse;
class ECGDBTableModel;
class QAction;
class QLabel;
class QMenu;

namespace Ui {
class DataBrowserDialog;
}

// Browses the records of the local database: a sortable table with a filter
// input under every column, the extended search, and a context menu that
// opens, sends (a debug line only), deletes or prints the record under the
// pointer. All database work goes through the storage's responses; a failed
// request is logged and leaves the dialog as it was.
//
// The actions work on the row under the pointer when the menu was asked for,
// never on the table's selection. The list may be searched again while the
// menu or the question is open: "Удалить" asks "Удалить запись?" first and,
// only on Yes, removes the record that was under the pointer by its identity,
// wherever its row now stands or while the list is being refilled. When it
// has left the list nothing is removed and a box says that the list changed;
// a record whose removal is on its way is not asked for again. A removal the
// storage refuses shows the storage's message in a box.
class DataBrowserDialog : public QDialog
{
    Q_OBJECT
public:
    // Runs a modal dialog and answers its result (exec() by default).
    using ModalRun = std::function<int(QDialog* dialog)>;
    // Asks for the PDF file to write; empty when the user cancelled. It asks
    // nothing about an existing file: the browser adds ".pdf" to a name that
    // does not end with it and then asks (through the confirm box) before
    // the file of the final name is replaced.
    using SaveFilePrompt = std::function<QString(
        QWidget* parent, const QString& caption, const QString& directory, const QString& filter)>;
    using WarningBox
        = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    // A Yes/No question with No as the default; true only for Yes.
    using ConfirmBox
        = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;
    // Makes the print form for a record and the PDF file it writes (the
    // print dialog `printform`, with the PDF file as its target, by default).
    // The form is a widget with the signals succeeded() (emitted only once
    // the PDF was written and, for the printer, the print program
    // succeeded), cancelled() and failed(), and a QString errorText() read
    // after failed() (invokable, unless the form is the print dialog itself).
    // Null when no form can be made.
    using PrintFormFactory
        = std::function<QWidget*(const ECGDocument& document, const QString& pdfFileName)>;

    explicit DataBrowserDialog(QWidget* parent = nullptr);
    ~DataBrowserDialog() override;

    // Binds the dialog to its model and storage once, before it is shown.
    void setDataModel(ECGDBTableModel* model, ECGDBStorage* storage);
    // The record chosen with "Открыть"; read after the dialog was accepted.
    ECGIndex selectedECGIndex() const;

    void setModalRun(ModalRun run);
    void setSaveFilePrompt(SaveFilePrompt prompt);
    void setWarningBox(WarningBox box);
    void setConfirmBox(ConfirmBox box);
    void setPrintFormFactory(PrintFormFactory factory);

    DBHeaderView* headerView() const { return header; }
    QMenu* menu() const { return contextMenu; }
    // Under the table: shown while the model's search fails.
    QLabel* searchFailureLabel() const { return searchFailure; }

public slots:
    void onAdvancedSearch();
    void onGenerate();
    void loadAvailableData();
    void onCustomContextMenuRequested(const QPoint& pos);
    void onFilterValueChanged(int column, const QVariant& value);
    void onECGOpen();
    void onECGSend();
    void onECGDelete();
    void onECGPrint();
    void printDocument(const ECGDocument& document);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Keeps a storage answer the dialog waits for, so that the dialog can
    // release it when it closes first; release() is its handlers' end.
    ECGDBStorageResponse* awaited(ECGDBStorageResponse* response);
    void release(ECGDBStorageResponse* response);

    void retranslateMenu();
    // The birth date filter in the short form of the interface language,
    // with the whole year.
    void showWholeYears();
    // True while a row of the table holds the record.
    bool holds(const ECGIndex& index) const;
    // The record chosen for deletion has left the list: the user is told
    // that nothing was removed.
    void listChanged();
    Ui::DataBrowserDialog* ui;
    ECGDBTableModel* model = nullptr;
    DBHeaderView* header = nullptr;
    QMenu* contextMenu = nullptr;
    QLabel* searchFailure = nullptr;
    QAction* actionOpen = nullptr;
    QAction* actionSend = nullptr;
    QAction* actionDelete = nullptr;
    QAction* actionPrint = nullptr;
    QModelIndex contextIndex;
    ECGFullSearchCriteria searchCriteria;
    ECGIndex selectedIndex;
    ECGDBStorage* storage = nullptr;
    QList<DBUserAccount> availableUsers;
    QList<DBDevice> availableDevices;

    ModalRun m_modalRun;
    SaveFilePrompt m_saveFilePrompt;
    WarningBox m_warningBox;
    ConfirmBox m_confirmBox;
    PrintFormFactory m_printFormFactory;
    QList<QPointer<ECGDBStorageResponse>> m_awaited;
};
