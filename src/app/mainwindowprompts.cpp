#include "app/mainwindowprompts.h"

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

int MainWindowPrompts::runModal(QDialog& dialog)
{
    return dialog.exec();
}

bool MainWindowPrompts::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
