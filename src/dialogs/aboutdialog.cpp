/*
 * Shows the version and closes with Accepted on OK; the form object is created and deleted here.
 */
#include "dialogs/aboutdialog.h"

#include "ui_aboutdialog.h"

#include <QEvent>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    connect(ui->okButton, &QPushButton::clicked, this, &AboutDialog::OnOKClicked);
    ui->versionValueLabel->setText(QStringLiteral("1.0.0"));
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi() puts the form's own text back into the label, so the version is set
        // again; keep it equal to the constructor's.
        ui->versionValueLabel->setText(QStringLiteral("1.0.0"));
    }
    QDialog::changeEvent(event);
}

void AboutDialog::OnOKClicked()
{
    accept();
}
