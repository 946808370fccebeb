#pragma once

#include "SpeedServer.h"
#include "TestCertificates.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace speedserver {

// A set of servers, one per simulated host name, sharing one freshly made test CA. Clients reach
// "https://<name>/" by mapping each name's port 443 to the server's loopback port.
class LoopbackHosts {
public:
    // Certificates for every name are made up front; servers start on first use of `host`.
    explicit LoopbackHosts(std::vector<std::string> names);

    SpeedServer& host(const std::string& name);
    const std::string& caPem() const { return certificates_.caPem; }
    bool valid() const { return !certificates_.caPem.empty(); }
    // "name:443:127.0.0.1:port" for every name, started or not.
    std::vector<std::string> connectTo();

private:
    std::vector<std::string> names_;
    TestCertificates certificates_;
    std::map<std::string, std::unique_ptr<SpeedServer>> servers_;
};

}  // namespace speedserver
