// Writes one unsaved record file once released:
//
//   ecg_unsavedwriter <database folder> <own folder> <seed> <samples>
//                     <yyyy-MM-ddTHH:mm:ss> [<step>]
//
// prints "ready", waits for a line on its input, writes the random record of
// the seed (with that many samples to a lead) as a shut-down would at that
// second, and prints "kept <path>" or "failed <reason>". With a step of the
// write (a name its fault seam is asked with, such as "write" or "rename"),
// it prints "at <step>" just before that step and waits for another line (or
// a kill) before it goes on.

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
    if (arguments.size() != 6 && arguments.size() != 7) {
        std::fprintf(stderr,
            "usage: ecg_unsavedwriter <database folder> <own folder> <seed> <samples> <time> "
            "[<step>]\n");
        return 2;
    }
    registerMainFormat();
    const ECGDocument record = randomrecord::makeDocument(
        arguments.at(3).toUInt(), LeadSystemConversion(ECGLeadSystems::Standard, true), arguments.at(4).toInt());
    const QDateTime second = QDateTime::fromString(arguments.at(5), Qt::ISODate);
    UnsavedRecordFiles files(arguments.at(1), arguments.at(2));
    const std::string step = arguments.size() == 7 ? arguments.at(6).toStdString() : std::string();
    if (!step.empty()) {
        files.setFaultHookForTesting([step](const char* call) {
            if (step == call) {
                std::printf("at %s\n", call);
                std::fflush(stdout);
                std::string line;
                std::getline(std::cin, line);
            }
            return 0;
        });
    }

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
