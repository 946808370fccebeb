#pragma once

#include "platform/SysFs.h"
#include "readings/ProcessSampler.h"

#include <string>
#include <vector>

namespace linuxsys {

// The process table in /proc: stat, status, exe, cmdline, cgroup and task/ of each process; the
// desktop's application units stand for application bundles.
class ProcTable : public ProcessTable {
public:
    explicit ProcTable(platform::SysFs fs);

    // Where applications' desktop entries are looked for (the XDG data folders by default).
    void setApplicationDataDirs(std::vector<std::string> dirs) { dataDirs_ = std::move(dirs); }

    std::vector<int32_t> processIds() override;
    std::optional<Stat> stat(int32_t pid) override;
    std::optional<uint64_t> footprint(int32_t pid) override;
    QString executablePath(int32_t pid) override;
    std::optional<QString> firstArgument(int32_t pid) override;
    std::optional<QString> applicationId(int32_t pid) override;
    QString applicationName(const QString& applicationId, const QString& locale) override;
    std::vector<ThreadStat> threads(int32_t pid, size_t limit) override;

    // The fields of a /proc/<pid>/stat text; absent when it is malformed.
    static std::optional<Stat> parseStat(std::string_view text);

private:
    platform::SysFs fs_;
    std::vector<std::string> dataDirs_;
};

}  // namespace linuxsys
