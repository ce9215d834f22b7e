// Writes the pair "rec.hea" and "rec.dat" into a folder through
// WholeFileWriter::writeTogether and kills itself (SIGKILL) at the <call>-th
// step the writer asks its fault hook about, before the step is made:
//
//     ecg_pairkillchild <folder> <call> <links | nolinks | named> [alone]
//
// With "nolinks" the folder is taken as a file system without hard links
// and without unnamed temporary files (every link(2) of the writer answers
// EPERM, every O_TMPFILE EOPNOTSUPP), with "named" as one that has hard
// links but no unnamed temporary files. With "alone" only "rec.dat" is
// written, as a set of one. A pair written with fewer
// steps writes "written <result>\ncalls <count>\n" and exits 0. The bytes
// written are those pairkill::newHeader() and pairkill::newSignals() give.

#include "../pairkillbytes.h"

#include "settings/wholefilewriter.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "alone") == 0)) {
        std::fputs("usage: ecg_pairkillchild <folder> <call> <links | nolinks | named> [alone]\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int killAt = std::atoi(argv[2]);
    const bool links = std::strcmp(argv[3], "nolinks") != 0;
    const bool unnamed = std::strcmp(argv[3], "links") == 0;
    int calls = 0;
    const auto fault = [&](const char* call) {
        if (++calls == killAt)
            std::raise(SIGKILL);
        if (!links && std::strcmp(call, "aside") == 0)
            return EPERM;
        return !unnamed && std::strcmp(call, "unnamed") == 0 ? EOPNOTSUPP : 0;
    };
    QVector<WholeFileWriter::File> files { { folder + QStringLiteral("/rec.hea"), pairkill::newHeader() },
        { folder + QStringLiteral("/rec.dat"), pairkill::newSignals() } };
    if (argc == 5)
        files.removeFirst();
    const WholeFileWriter::Result result = WholeFileWriter::writeTogether(files, nullptr, nullptr, fault);
    std::printf("written %d\ncalls %d\n", int(result), calls);
    std::fflush(stdout);
    return 0;
}
