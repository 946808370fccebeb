#include "ProbeReaders.h"

#include "readings/MacDiskInfo.h"

#include <QJsonObject>

KESTROVA_PROBE_READER(diskInfo, [](const ProbeContext& c) -> QJsonValue {
    MacDiskInfo info = MacDiskInfo::read(c.fs, disks::homeFolder(),
                                       c.live ? MacDiskInfo::FolderEncryption(disks::isFolderEncrypted) : MacDiskInfo::FolderEncryption());
    QJsonObject o{{"isSolidState", info.isSolidState}};
    if (info.model) o.insert("model", *info.model);
    if (info.firmware) o.insert("firmware", *info.firmware);
    if (info.fileSystem) o.insert("fileSystem", *info.fileSystem);
    if (info.isEncrypted) o.insert("isEncrypted", *info.isEncrypted);
    return o;
});
