#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>

namespace testenv {

// The same texts, dates and pixels on every machine: the C locale in UTF-8, UTC and a scale of 1,
// whatever the desktop running the tests has set. Called before the application object is made.
// In a child started by runUnderLocale, the locale settings it was given instead.
void pinMachineSettings();

// This process is a child started by runUnderLocale: it starts as the program does under its locale.
bool startedUnderLocale();

// Qt and HarfBuzz read the locale once, as the process starts: a test that needs other locale
// settings ("LANG=zh_TW.UTF-8 LC_CTYPE=C.UTF-8") runs `child` in a child of the test program started
// under them (a death test that must end with status 0). `folder`, made fresh for each call, is the
// same path in the parent and the child: what the child leaves there is the test's to read. Returns it.
QString runUnderLocale(const char* settings, const std::function<void(const QString& folder)>& child);

// The locales `settings` names that this machine lacks (scripts/setup.sh makes those the tests use).
QStringList missingLocales(const char* settings);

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
