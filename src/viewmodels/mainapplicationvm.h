#pragma once

#include <QObject>

class ApplicationCommandVM;

// Holds the application command view model for a binder; does not own it.
class MainApplicationVM : public QObject
{
    Q_OBJECT
public:
    explicit MainApplicationVM(QObject* parent = nullptr);

    // Null until one is set.
    ApplicationCommandVM* commandVM() const { return m_commandVM; }
    // Replaces the held view model; announces nothing.
    void setApplicationCommandVM(ApplicationCommandVM* commandVM) { m_commandVM = commandVM; }

private:
    ApplicationCommandVM* m_commandVM = nullptr;
};
