#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Hears the desktop's requests to open local files: a test sets it as the
// handler of the "file" scheme (QDesktopServices::setUrlHandler) so that
// nothing is opened on the machine.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};
