// Writes one unsaved record file once released:
//
//   ecg_unsavedwriter <database folder> <own folder> <seed> <samples> <yyyy-MM-ddTHH:mm:ss>
//
// prints "ready", waits for a line on its input, writes the random record of
// the seed (with that many samples to a lead) as a shut-down would at that second, and prints "kept <path>" or
// "failed <reason>".

#include "app/unsavedrecordfiles.h"
#include "model/ecgdocument.h"

#include "support/mainformatregistration.h"
#include "support/randomecgdocument.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: ecg_unsavedwriter <database folder> <own folder> <seed> <samples> <time>\n");
        return 2;
    }
    registerMainFormat();
    const ECGDocument record = randomrecord::makeDocument(
        arguments.at(3).toUInt(), LeadSystemConversion(ECGLeadSystems::Standard, true), arguments.at(4).toInt());
    const QDateTime second = QDateTime::fromString(arguments.at(5), Qt::ISODate);
    const UnsavedRecordFiles files(arguments.at(1), arguments.at(2));

    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);

    QString error;
    const QString path = files.write(record, second, &error);
    if (path.isEmpty())
        std::printf("failed %s\n", error.toLocal8Bit().constData());
    else
        std::printf("kept %s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
    return path.isEmpty() ? 1 : 0;
}
