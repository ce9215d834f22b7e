/*
 * Lists a tree depth first: walkFolder() reads one folder entry by entry, hands each entry that is
 * no folder to the visitor as it comes, and descends into a subfolder before reading on. The errno
 * of the first failure travels up through the return values, while `stopped`, shared by all
 * levels, ends them without an error. A folder stays open while its subfolders are walked, so a
 * deep tree holds one open folder per level.
 */
#include "database/filetreelisting.h"

#include "settings/filelook.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>

namespace {

int injected(const FileTreeListing::FaultHook& fault, const char* call)
{
    return fault ? fault(call) : 0;
}

// 0, or the errno that stopped the walk; `stopped` once `visit` said so.
int walkFolder(const QString& folder, bool isRoot, const FileTreeListing::Visitor& visit,
    const FileTreeListing::FaultHook& fault, QString* failedAt, bool& stopped)
{
    const auto fail = [&](int error) {
        if (failedAt)
            *failedAt = folder;
        return error;
    };
    int error = injected(fault, "opendir");
    DIR* dir = nullptr;
    if (error == 0) {
        dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            error = errno;
    }
    if (error != 0) {
        // A folder below the root that went meanwhile holds nothing.
        if (!isRoot && FileLook::isNoSuchFile(error))
            return 0;
        return fail(error);
    }
    int result = 0;
    while (result == 0 && !stopped) {
        if ((error = injected(fault, "readdir")) != 0) {
            result = fail(error);
            break;
        }
        // readdir() answers null at the end as well as on failure, and only a failure sets errno,
        // so a value left by an earlier call must be cleared first.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            // The end of the folder, or a failed read of it.
            if (errno != 0)
                result = fail(errno);
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const QString path = folder + QLatin1Char('/') + QFile::decodeName(name);
        bool directory = entry->d_type == DT_DIR;
        // Some file systems leave the kind out of the listing. An entry that went before the look
        // is passed over; a failed look ends the walk, with the folder rather than the entry in
        // `failedAt`.
        if (entry->d_type == DT_UNKNOWN) {
            const FileLook look = FileLook::at(path, FileLook::Links::Keep, fault);
            if (look.absent())
                continue;
            if (look.unknown()) {
                result = fail(look.error());
                break;
            }
            directory = look.isDirectory();
        }
        if (directory)
            result = walkFolder(path, false, visit, fault, failedAt, stopped);
        else
            stopped = !visit(path);
    }
    ::closedir(dir);
    return result;
}

} // namespace

int FileTreeListing::walk(
    const QString& root, const Visitor& visit, const FaultHook& fault, QString* failedAt)
{
    bool stopped = false;
    return walkFolder(root, true, visit, fault, failedAt, stopped);
}
