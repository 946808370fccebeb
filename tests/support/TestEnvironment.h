#pragma once

#include <QString>
#include <filesystem>
#include <string>

namespace testenv {

// The same texts, dates and pixels on every machine: the C locale in UTF-8, UTC and a scale of 1,
// whatever the desktop running the tests has set. Called before the application object is made.
void pinMachineSettings();

// Points $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_CACHE_HOME and $XDG_RUNTIME_DIR at a fresh folder
// for this test process; it is removed when the process ends.
void isolateUserFolders();

// The temporary folder made for this process.
QString scratchDir();

// A path in the scratch folder that belongs to the running test alone: its suite and name, then `suffix`.
QString testPath(const QString& suffix = {});

// Writes `text` to `path`, making its folders first.
void writeFile(const std::filesystem::path& path, const std::string& text);

// The checked-in fixture folder.
inline QString fixtures() { return QStringLiteral(KESTROVA_FIXTURES); }

}  // namespace testenv
