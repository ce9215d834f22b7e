#pragma once

#include <QObject>
#include <QString>

class AdvancedDeviceSearchOptions;

// Base of the option editors of an advanced device search.
class AdvancedDeviceSearchVMBase : public QObject
{
    Q_OBJECT
public:
    explicit AdvancedDeviceSearchVMBase(QObject* parent = nullptr);

    // A new options object, which the caller takes; the base's has no
    // transport.
    virtual AdvancedDeviceSearchOptions* getSearchOptions() const;

signals:
    void optionsChanged();
    void errorOccurred(const QString& errorText);
};
