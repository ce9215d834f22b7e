/*
 * Puts the main window's questions, messages, file choosers and links on screen through Qt's own
 * dialogs. The simple message boxes share showBox(), which executes the box itself, while
 * critical() and askToSaveChanges() build theirs and pass it to runModal(), as callers do with
 * their own dialogs. The box calls block until the user answers, running an event loop meanwhile,
 * so a caller must expect its state to have changed on return.
 */
#include "app/mainwindowprompts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

namespace {

// The boxes quote file, device and patient names as they stand: a name that
// looks like markup is never rendered as such.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Qt's default would guess the format from the text, and a file named <b>x</b> would then
    // appear as a bold x.
    box.setTextFormat(Qt::PlainText);
    // With NoButton the choice of default is left to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

MainWindowPrompts::~MainWindowPrompts() = default;

QString MainWindowPrompts::getOpenFileName(QWidget* parent, const QString& caption,
    const QString& directory, const QString& filter)
{
    // Cancelling gives a null string, which callers have to test for.
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString MainWindowPrompts::getSaveFileName(QWidget* parent, const QString& caption,
    const QString& directory, const QString& filter)
{
    // The roads ask before replacing a file once they have settled its final
    // name (the suffix added); the dialog would ask about the typed one.
    return QFileDialog::getSaveFileName(
        parent, caption, directory, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QMessageBox::StandardButton MainWindowPrompts::information(QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    return showBox(QMessageBox::Information, parent, title, text, buttons);
}

QMessageBox::StandardButton MainWindowPrompts::warning(QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    return showBox(QMessageBox::Warning, parent, title, text, buttons);
}

QMessageBox::StandardButton MainWindowPrompts::question(QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    return showBox(QMessageBox::Question, parent, title, text, buttons);
}

QMessageBox::StandardButton MainWindowPrompts::critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // exec()'s result is dropped, as Ok is the only button.
    runModal(box);
    return QMessageBox::Ok;
}

QMessageBox::StandardButton MainWindowPrompts::confirm(QWidget* parent, const QString& title, const QString& text)
{
    // No is the default button, so pressing Enter at once does not confirm, and an answer other
    // than Yes, such as closing the box, comes back as No.
    return showBox(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes
        ? QMessageBox::Yes
        : QMessageBox::No;
}

QMessageBox::StandardButton MainWindowPrompts::askToSaveChanges(QWidget* parent, const QString& recordName)
{
    const QString text
        = QCoreApplication::translate("MainWindowPrompts", "Сохранить изменения в записи «%1»?").arg(recordName);
    QMessageBox box(QMessageBox::Question, QString(), text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    // Standard buttons take their captions from Qt's own translations; setting them here ties them
    // to this application's.
    box.button(QMessageBox::Save)->setText(QCoreApplication::translate("MainWindowPrompts", "Сохранить"));
    box.button(QMessageBox::Discard)->setText(QCoreApplication::translate("MainWindowPrompts", "Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(QCoreApplication::translate("MainWindowPrompts", "Отмена"));
    box.setDefaultButton(QMessageBox::Save);
    // Escape or closing the window thus keeps the record open instead of discarding its changes.
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = runModal(box);
    // Only an explicit Save or Discard is passed on; a different result from runModal(), such as
    // 0, becomes Cancel, the answer that loses nothing.
    if (answer == QMessageBox::Save || answer == QMessageBox::Discard)
        return static_cast<QMessageBox::StandardButton>(answer);
    return QMessageBox::Cancel;
}

int MainWindowPrompts::runModal(QDialog& dialog)
{
    // For a message box the result is the button's value, for other dialogs usually Accepted or
    // Rejected.
    return dialog.exec();
}

bool MainWindowPrompts::openUrl(const QUrl& url)
{
    // The result tells whether the desktop took the request, not whether the page was loaded.
    return QDesktopServices::openUrl(url);
}
