// Whole-file writes over one name, as the settings and the exports rewrite
// theirs: a 4 kB file through write(), and a record's pair (a small header
// and 64 kB of samples) through writeTogether(). Each into an empty folder
// and into a folder holding 20,000 other files (an export folder after a few
// years), on a memory file system (/dev/shm) and on the disk the temporary
// folder is on. The label names the file system the folder is on. The time
// is the wall time of a write, its wait for the disk included.
//
// BM_SettingsFileWrite sets a settings file's write (its own flush alone)
// beside the same bytes written through QSaveFile, which flushes the file
// and renames it, as settings were written before.
//
// The folders are made when a benchmark first asks for them, the 20,000
// files once on each file system, and all removed when every benchmark has
// run.

#include "benchmain.h"
#include "settings/wholefilewriter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

constexpr int CrowdSize = 20000;

enum class Place { Memory, Disk };
enum class Folder { Empty, Crowded };

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// One folder of each kind on each file system, for the whole program.
class Folders
{
public:
    static Folders& instance() { return bench::untilEnd<Folders>(); }

    // The folder, or an empty text and the reason in `why`.
    QString folder(Place place, Folder kind, QString* why)
    {
        std::unique_ptr<QTemporaryDir>& root = m_roots[int(place)];
        if (!root) {
            if (place == Place::Memory) {
                struct stat info {};
                if (::stat("/dev/shm", &info) != 0 || !S_ISDIR(info.st_mode)) {
                    *why = QStringLiteral("no /dev/shm here");
                    return {};
                }
                root = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/ecg_bench-XXXXXX"));
            } else {
                root = std::make_unique<QTemporaryDir>();
            }
            if (!root->isValid()
                || !makeFolder(root->filePath(QStringLiteral("empty")))
                || !makeFolder(root->filePath(QStringLiteral("crowded")))) {
                *why = QStringLiteral("cannot make the folders: ") + root->errorString();
                root.reset();
                return {};
            }
        }
        const QString path = root->filePath(kind == Folder::Empty ? QStringLiteral("empty") : QStringLiteral("crowded"));
        if (kind == Folder::Crowded && !m_crowded[int(place)]) {
            if (!fillCrowd(path)) {
                *why = QStringLiteral("cannot make the 20,000 files");
                return {};
            }
            m_crowded[int(place)] = true;
        }
        return path;
    }

private:
    static bool makeFolder(const QString& path)
    {
        return ::mkdir(encoded(path).constData(), 0700) == 0;
    }

    // Empty files named as exported reports: the writer's cost in such a
    // folder is in the names, not the bytes.
    static bool fillCrowd(const QString& folder)
    {
        for (int i = 1; i <= CrowdSize; ++i) {
            const QString name = QStringLiteral("/report-%1.pdf").arg(i, 5, 10, QLatin1Char('0'));
            const int fd = ::open(encoded(folder + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            ::close(fd);
        }
        return true;
    }

    std::unique_ptr<QTemporaryDir> m_roots[2];
    bool m_crowded[2] = { false, false };
};

// The kind of file system `path` is on, as statfs(2) tells it.
QString fileSystemOf(const QString& path)
{
    struct statfs info {};
    if (::statfs(encoded(path).constData(), &info) != 0)
        return QStringLiteral("unknown file system");
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994UL:
        return QStringLiteral("tmpfs");
    case 0xEF53UL:
        return QStringLiteral("ext2/3/4");
    case 0x58465342UL:
        return QStringLiteral("xfs");
    case 0x9123683EUL:
        return QStringLiteral("btrfs");
    case 0x794C7630UL:
        return QStringLiteral("overlayfs");
    default:
        return QStringLiteral("file system 0x%1").arg(static_cast<qulonglong>(info.f_type), 0, 16);
    }
}

QByteArray filledBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + (i >> 8));
    return bytes;
}

// A record header of twelve signals, a few hundred bytes.
QByteArray headerBytes()
{
    QByteArray header("record 12 500 2730\n");
    for (int lead = 0; lead < 12; ++lead)
        header += "record.dat 16 200/mV 16 0 0 0 0 lead" + QByteArray::number(lead + 1) + '\n';
    return header;
}

// The folder for the benchmark, or none (the benchmark told why).
QString folderFor(benchmark::State& state, Place place, Folder kind)
{
    QString why;
    const QString folder = Folders::instance().folder(place, kind, &why);
    if (folder.isEmpty())
        state.SkipWithError(qPrintable(why));
    else
        state.SetLabel(qPrintable(fileSystemOf(folder)));
    return folder;
}

// Writes once before the rounds, so that the name holds a file before every
// round, then once a round; false as soon as a write fails.
template <typename Write>
bool writeRounds(benchmark::State& state, const Write& writeOnce)
{
    bool written = writeOnce();
    for (auto _ : state) {
        if (!written)
            break;
        written = writeOnce();
    }
    return written;
}

void BM_WholeFileWrite(benchmark::State& state, Place place, Folder kind)
{
    const QString folder = folderFor(state, place, kind);
    if (folder.isEmpty())
        return;
    const QString path = folder + QStringLiteral("/settings.json");
    const QByteArray bytes = filledBytes(4096);
    QString error;
    const bool written = writeRounds(
        state, [&] { return WholeFileWriter::write(path, bytes, &error) == WholeFileWriter::Result::Written; });
    if (!written)
        state.SkipWithError(qPrintable(QStringLiteral("the write failed: ") + error));
    QFile::remove(path);
}

enum class SettingsWriter { Ours, SaveFile };

bool saveFileWrite(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

void BM_SettingsFileWrite(benchmark::State& state, Place place, SettingsWriter writer)
{
    const QString folder = folderFor(state, place, Folder::Empty);
    if (folder.isEmpty())
        return;
    const QString path = folder + QStringLiteral("/usersettings.json");
    const QByteArray bytes = filledBytes(4096);
    QString error;
    const auto writeOnce = [&] {
        if (writer == SettingsWriter::SaveFile)
            return saveFileWrite(path, bytes, &error);
        return WholeFileWriter::write(path, bytes, &error, WholeFileWriter::Flush::File)
            == WholeFileWriter::Result::Written;
    };
    const bool written = writeRounds(state, writeOnce);
    if (!written)
        state.SkipWithError(qPrintable(QStringLiteral("the write failed: ") + error));
    QFile::remove(path);
}

void BM_WholeFileWriteTogether(benchmark::State& state, Place place, Folder kind)
{
    const QString folder = folderFor(state, place, kind);
    if (folder.isEmpty())
        return;
    const QVector<WholeFileWriter::File> files {
        { folder + QStringLiteral("/record.hea"), headerBytes() },
        { folder + QStringLiteral("/record.dat"), filledBytes(64 << 10) },
    };
    QString failedPath;
    QString error;
    const auto writeBoth = [&] {
        return WholeFileWriter::writeTogether(files, &failedPath, &error) == WholeFileWriter::Result::Written;
    };
    const bool written = writeRounds(state, writeBoth);
    if (!written)
        state.SkipWithError(qPrintable(QStringLiteral("the write of %1 failed: %2").arg(failedPath, error)));
    for (const WholeFileWriter::File& file : files)
        QFile::remove(file.path);
}

const bool registered = [] {
    struct Case {
        const char* name;
        Place place;
        Folder kind;
    };
    const Case cases[] = {
        { "memory/empty", Place::Memory, Folder::Empty },
        { "memory/20000", Place::Memory, Folder::Crowded },
        { "disk/empty", Place::Disk, Folder::Empty },
        { "disk/20000", Place::Disk, Folder::Crowded },
    };
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((std::string("BM_WholeFileWrite/") + c.name).c_str(), BM_WholeFileWrite,
            c.place, c.kind)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((std::string("BM_WholeFileWriteTogether/") + c.name).c_str(),
            BM_WholeFileWriteTogether, c.place, c.kind)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Place place : { Place::Memory, Place::Disk }) {
        const std::string where = place == Place::Memory ? "memory" : "disk";
        benchmark::RegisterBenchmark(("BM_SettingsFileWrite/" + where + "/ours").c_str(), BM_SettingsFileWrite,
            place, SettingsWriter::Ours)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_SettingsFileWrite/" + where + "/qsavefile").c_str(), BM_SettingsFileWrite,
            place, SettingsWriter::SaveFile)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
