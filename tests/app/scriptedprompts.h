#pragma once

// The window's questions answered from a script: the file dialogs give the
// names set here, a question gives `answer`, a modal run does what `modal`
// says. Every warning box shown is kept as "title|text". URLs go to the
// desktop, where a test hears them through QDesktopServices::setUrlHandler.

#include "app/mainwindowprompts.h"
#include "dialogs/databrowserdialog.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QTest>

#include <functional>

class ScriptedPrompts : public MainWindowPrompts
{
public:
    QString openName;
    QString saveName;
    QMessageBox::StandardButton answer = QMessageBox::No;
    QStringList boxes;
    int questions = 0;
    int saveDialogs = 0;
    // Captions of the file dialogs shown, in order, and the folders they
    // started in.
    QStringList captions;
    QStringList folders;
    // The answer to the question before the open record is replaced, and
    // how often it was asked.
    QMessageBox::StandardButton saveChangesAnswer = QMessageBox::Discard;
    int saveChangesQuestions = 0;
    // The answer to Yes/No questions with No as the default, and their texts.
    QMessageBox::StandardButton confirmAnswer = QMessageBox::No;
    QStringList confirmations;
    // Class names of the dialogs run modally, in order.
    QStringList modalClasses;
    std::function<int(QDialog&)> modal = [](QDialog&) { return int(QDialog::Rejected); };

    // The filters of the open dialogs shown.
    QStringList openFilters;
    QString getOpenFileName(
        QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        captions << caption;
        folders << folder;
        openFilters << filter;
        return openName;
    }
    QString getSaveFileName(QWidget*, const QString& caption, const QString& folder, const QString&) override
    {
        captions << caption;
        folders << folder;
        ++saveDialogs;
        return saveName;
    }
    // Kept with the warnings, as "title|text", and on their own.
    QStringList criticals;
    QMessageBox::StandardButton critical(QWidget*, const QString& title, const QString& text) override
    {
        boxes << title + QLatin1Char('|') + text;
        criticals << title + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton confirm(QWidget*, const QString&, const QString& text) override
    {
        confirmations << text;
        return confirmAnswer;
    }
    // The records the question named, in order (empty: the open record).
    QStringList saveChangesNames;
    // Answers given before saveChangesAnswer, one to a question.
    QList<QMessageBox::StandardButton> nextSaveChangesAnswers;
    QMessageBox::StandardButton askToSaveChanges(QWidget*, const QString& recordName) override
    {
        ++saveChangesQuestions;
        saveChangesNames << recordName;
        return nextSaveChangesAnswers.isEmpty() ? saveChangesAnswer : nextSaveChangesAnswers.takeFirst();
    }
    // Information boxes, as "title|text".
    QStringList informations;
    QMessageBox::StandardButton information(QWidget*, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons) override
    {
        informations << title + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton warning(QWidget*, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons) override
    {
        boxes << title + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton question(QWidget*, const QString&, const QString&,
                                         QMessageBox::StandardButtons) override
    {
        ++questions;
        return answer;
    }
    int runModal(QDialog& dialog) override
    {
        modalClasses << QString::fromLatin1(dialog.metaObject()->className());
        return modal(dialog);
    }

    // A modal run of the database browser that opens its first row as the
    // user does (its context menu's "Открыть"), which accepts the dialog.
    static int openFirstBrowserRow(QDialog& dialog)
    {
        auto& browser = static_cast<DataBrowserDialog&>(dialog);
        auto* table = browser.findChild<QTableView*>();
        browser.show();
        if (!QTest::qWaitFor([&] { return table->model()->rowCount() > 0; }, 5000))
            return int(QDialog::Rejected);
        browser.onCustomContextMenuRequested(table->visualRect(table->model()->index(0, 1)).center());
        for (QAction* action : browser.menu()->actions())
            if (action->text() == QStringLiteral("Открыть"))
                action->trigger();
        browser.menu()->hide();
        return browser.result();
    }
};
