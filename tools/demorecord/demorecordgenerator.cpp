// Writes the demo record to the file named by the only argument.

#include "demorecord/demorecord.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: ecg_demorecordgen <output file>\n");
        return 2;
    }
    const QByteArray bytes = demorecord::makeFileBytes();
    // Checked before the output is opened, so an empty result never replaces an existing record.
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "ecg_demorecordgen: the record format wrote nothing\n");
        return 1;
    }
    QSaveFile file(arguments.at(1));
    // A short write counts as a failure too. The target is replaced only by commit(), so an
    // earlier return leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || !file.commit()) {
        std::fprintf(stderr, "ecg_demorecordgen: cannot write %s\n",
            qPrintable(arguments.at(1)));
        return 1;
    }
    return 0;
}
