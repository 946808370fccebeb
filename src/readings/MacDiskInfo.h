#pragma once

#include <QString>
#include <optional>

// Identity of the internal SSD and of the volume that holds the user's data, read once per run.
// Without an internal solid-state disk `model` and `firmware` are absent; the volume facts are
// read regardless.
struct MacDiskInfo {
    std::optional<QString> model;
    std::optional<QString> firmware;
    bool isSolidState = false;
    std::optional<QString> fileSystem;
    std::optional<bool> isEncrypted;  // absent when it could not be determined

    bool operator==(const MacDiskInfo&) const = default;
};
