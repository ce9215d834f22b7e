#include "app/mainwindowprompts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

MainWindowPrompts::~MainWindowPrompts() = default;

QString MainWindowPrompts::getOpenFileName(QWidget* parent, const QString& caption,
    const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString MainWindowPrompts::getSaveFileName(QWidget* parent, const QString& caption,
    const QString& directory, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QMessageBox::StandardButton MainWindowPrompts::information(QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    return QMessageBox::information(parent, title, text, buttons);
}

QMessageBox::StandardButton MainWindowPrompts::warning(QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    return QMessageBox::warning(parent, title, text, buttons);
}

QMessageBox::StandardButton MainWindowPrompts::question(QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    return QMessageBox::question(parent, title, text, buttons);
}

QMessageBox::StandardButton MainWindowPrompts::critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    runModal(box);
    return QMessageBox::Ok;
}

QMessageBox::StandardButton MainWindowPrompts::confirm(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes
        ? QMessageBox::Yes
        : QMessageBox::No;
}

QMessageBox::StandardButton MainWindowPrompts::askToSaveChanges(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QString(),
        QCoreApplication::translate("MainWindowPrompts", "Сохранить изменения в записи?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Save)->setText(QCoreApplication::translate("MainWindowPrompts", "Сохранить"));
    box.button(QMessageBox::Discard)->setText(QCoreApplication::translate("MainWindowPrompts", "Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(QCoreApplication::translate("MainWindowPrompts", "Отмена"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = runModal(box);
    if (answer == QMessageBox::Save || answer == QMessageBox::Discard)
        return static_cast<QMessageBox::StandardButton>(answer);
    return QMessageBox::Cancel;
}

int MainWindowPrompts::runModal(QDialog& dialog)
{
    return dialog.exec();
}

bool MainWindowPrompts::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
