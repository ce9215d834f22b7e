/*
 * Declares the about dialog; the generated form class is only forward-declared, so users of this
 * header do not need it.
 */
#pragma once

#include <QDialog>

namespace Ui {
class AboutDialog;
}

// The program's logo, name and version.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

public slots:
    void OnOKClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui::AboutDialog* ui;
};
