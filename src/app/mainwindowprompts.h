#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QUrl;
class QWidget;

// Everything the main window asks the user or the desktop for: file dialogs,
// message boxes, modal dialogs and opening a URL. The window goes through one
// object of this class, so a test can replace each question by a scripted
// answer; the defaults are the toolkit's own dialogs.
class MainWindowPrompts
{
public:
    virtual ~MainWindowPrompts();

    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
        const QString& filter);
    // Asks nothing about an existing file: the caller asks (confirm()) once
    // it has settled the final name.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
        const QString& filter);
    virtual QMessageBox::StandardButton information(QWidget* parent, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    virtual QMessageBox::StandardButton warning(QWidget* parent, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title,
        const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);
    // A critical box with the OK button, run through runModal().
    virtual QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text);
    // A question with Yes and No and No as the default; Yes only when the
    // user chose it.
    virtual QMessageBox::StandardButton confirm(QWidget* parent, const QString& title, const QString& text);
    // Asks whether the edits of the record named `recordName` are saved
    // before it goes: Save ("Сохранить"), Discard
    // ("Не сохранять") or Cancel ("Отмена", also for a box closed otherwise).
    // Run through runModal().
    virtual QMessageBox::StandardButton askToSaveChanges(QWidget* parent, const QString& recordName);
    // Runs the dialog modally and answers its result code.
    virtual int runModal(QDialog& dialog);
    virtual bool openUrl(const QUrl& url);
};
