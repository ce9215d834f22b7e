#pragma once

// The settings file of the twelve-channel drawing code, "quonix.ini" in INI
// format. One settings object serves the ECG, print and lead settings; each
// of them enters its group for a call and leaves it afterwards.

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>

class QuonSettings : public QObject
{
    Q_OBJECT
public:
    // The program's file is the bare name, read from the working directory.
    explicit QuonSettings(const QString& path = QStringLiteral("quonix.ini"), QObject* parent = nullptr);
    // Deletes the settings object, which writes pending changes.
    ~QuonSettings() override;

    QSettings* values() const;

    // Enters a group of the settings object for its lifetime, so that a
    // call leaves the shared object as it found it.
    class Group
    {
    public:
        Group(const QuonSettings* settings, const QString& name);
        ~Group();
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;
        QSettings* operator->() const { return m_values; }

    private:
        QSettings* m_values;
    };

private:
    std::unique_ptr<QSettings> m_settings;
};

// The program's instance, created on first use without a parent; it lives
// until the process ends.
QuonSettings* quon_setting();
