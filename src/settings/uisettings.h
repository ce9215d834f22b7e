#pragma once

#include <QMetaType>
#include <QString>

// The interface: the code of the interface language.
class UISettings
{
public:
    UISettings() = default;
    explicit UISettings(const QString& language);

    QString language() const { return m_language; }
    void setLanguage(const QString& language) { m_language = language; }

private:
    QString m_language = QStringLiteral("ru");
};

Q_DECLARE_METATYPE(UISettings)
