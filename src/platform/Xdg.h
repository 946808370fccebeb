#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <sys/types.h>

namespace platform {

// The program's folders, honouring $XDG_DATA_HOME, $XDG_CACHE_HOME and $XDG_CONFIG_HOME.
// Paths only; nothing is created here.
QString dataDir();    // .../Kestrova under the data home
QString cacheDir();   // .../Kestrova under the cache home
QString configDir();  // .../Kestrova under the config home
QString configHome(); // the config home itself (autostart lives beside the program's folder)

// Creates the folder and its parents; the last one gets `mode`. False when it can't be made.
bool ensureDirectory(const QString& path, mode_t mode = 0700);

// Writes the whole file or nothing: a temporary file beside it, fsync, rename. The previous file
// stays when anything fails, and errno then tells why. For the program's own files: the file gets
// `mode` whatever was there, and a symbolic link at `path` is replaced, never followed.
bool writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode = 0600);

// The same whole-or-nothing write for a file the user chose (an exported picture or report, a
// developer program's output): a new file gets the mode the user's umask allows, a replaced file keeps
// its mode, and a symbolic link is written through to the file it names (a dangling one too), so the
// link stays. A link is followed only as the kernel's protected-symlinks rule would, whether or not
// the system turns that rule on: one that another user planted in a sticky, world-writable folder (not
// that folder's owner) fails with `plantedLinkError` and nothing is written. A loop of links fails with
// ELOOP; a device, pipe or socket there fails with EINVAL rather than being replaced by a file. Any name
// the folder accepts can be written: the temporary file's name is shortened where it would be too long.
bool writeChosenFileAtomically(const QString& path, const QByteArray& data);

// The errno of a chosen-file write that refused a link another user planted. No system call gives it,
// so its sentence can say what happened (systemErrorText).
inline constexpr int plantedLinkError = 0x10000;
// The same reason in English, for developer programs: the system's words (strerror), or what was refused.
std::string writeErrorText(int errnum);

}  // namespace platform
