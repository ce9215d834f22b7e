#pragma once

// The window's questions answered from a script: the file dialogs give the
// names set here, a question gives `answer`, a modal run does what `modal`
// says. Every warning box shown is kept as "title|text". URLs go to the
// desktop, where a test hears them through QDesktopServices::setUrlHandler.

#include "app/mainwindowprompts.h"

#include <QDialog>
#include <QStringList>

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
    // Class names of the dialogs run modally, in order.
    QStringList modalClasses;
    std::function<int(QDialog&)> modal = [](QDialog&) { return int(QDialog::Rejected); };

    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return openName; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        ++saveDialogs;
        return saveName;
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
};
