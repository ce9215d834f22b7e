#include "dialogs/aboutdialog.h"

#include "ui_aboutdialog.h"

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

void AboutDialog::OnOKClicked()
{
    accept();
}
