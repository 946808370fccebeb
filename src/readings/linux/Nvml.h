#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace linuxsys::gpuload {

// NVIDIA's management library, opened at run time: machines without NVIDIA's driver have no library
// and simply give no reading. The library is opened and started at the first question and kept.
class Nvml {
public:
    struct Stats {
        double utilization = 0;               // 0…1
        std::optional<uint64_t> memoryInUse;  // bytes of the card's own memory

        bool operator==(const Stats&) const = default;
    };

    explicit Nvml(std::string library = "libnvidia-ml.so.1");
    ~Nvml();
    Nvml(const Nvml&) = delete;
    Nvml& operator=(const Nvml&) = delete;

    // The card at a PCI address such as "0000:01:00.0"; absent without the library or the card.
    std::optional<Stats> stats(const std::string& pciAddress);
    std::optional<QString> name(const std::string& pciAddress);

private:
    struct Api;
    bool ready();

    std::string library_;
    void* handle_ = nullptr;
    Api* api_ = nullptr;
    bool tried_ = false;
};

}  // namespace linuxsys::gpuload
