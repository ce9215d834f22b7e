#pragma once

#include <QFont>
#include <QObject>

// The default font of PDF reports. The application sets it at start-up; the
// drawing code takes a copy and sets its own point sizes on it. Used from the
// GUI thread only; needs a QGuiApplication.
class FontSource : public QObject
{
    Q_OBJECT
public:
    // Tests create their own sources; the program uses instance().
    explicit FontSource(QObject* parent = nullptr);

    // The process-wide source, created on the first call without a parent and
    // never destroyed.
    static FontSource* instance();

    QFont defaultPDFFont() const;
    void setDefaultPDFFont(const QFont& font);

private:
    QFont m_defaultPDFFont;
};
