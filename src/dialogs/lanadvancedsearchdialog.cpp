#include "dialogs/lanadvancedsearchdialog.h"

#include "ui_lanadvancedsearchdialog.h"
#include "viewmodels/lanadvancedsearchvm.h"

#include <QDebug>
#include <QEvent>

namespace {

// Writes `text` only when the field shows something else: the field being
// edited already holds the view model's text, and setting it again would
// move its cursor to the end.
void showText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

LANAdvancedSearchDialog::LANAdvancedSearchDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::LANAdvancedSearchDialog)
{
    ui->setupUi(this);
}

LANAdvancedSearchDialog::~LANAdvancedSearchDialog()
{
    delete ui;
}

void LANAdvancedSearchDialog::setVM(LANAdvancedSearchVM* pVM)
{
    disconnectViewModel();
    m_vm = pVM;
    if (!pVM)
        return;
    ui->editStartIP->setText(pVM->startIP());
    ui->editEndIP->setText(pVM->endIP());
    m_connections = {
        connect(ui->editStartIP, &QLineEdit::textEdited, pVM, &LANAdvancedSearchVM::setStartIP),
        connect(ui->editEndIP, &QLineEdit::textEdited, pVM, &LANAdvancedSearchVM::setEndIP),
        connect(ui->btnOK, &QPushButton::clicked, this, &LANAdvancedSearchDialog::onOKClicked),
        connect(ui->btnCancel, &QPushButton::clicked, this,
            &LANAdvancedSearchDialog::onCancelClicked),
        connect(pVM, &LANAdvancedSearchVM::optionsChanged, this,
            &LANAdvancedSearchDialog::onOptionsChanged),
        connect(pVM, &LANAdvancedSearchVM::errorOccurred, this, &LANAdvancedSearchDialog::onError),
    };
}

void LANAdvancedSearchDialog::disconnectViewModel()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void LANAdvancedSearchDialog::onOKClicked()
{
    accept();
}

void LANAdvancedSearchDialog::onCancelClicked()
{
    reject();
}

void LANAdvancedSearchDialog::onOptionsChanged()
{
    if (!m_vm)
        return;
    showText(ui->editStartIP, m_vm->startIP());
    showText(ui->editEndIP, m_vm->endIP());
}

void LANAdvancedSearchDialog::onError(const QString& errorText)
{
    // The form has no place for it; the field keeps the typed text.
    qDebug().noquote() << "address range:" << errorText;
}

void LANAdvancedSearchDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}
