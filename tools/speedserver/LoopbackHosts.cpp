/*
 * Servers start lazily, each with the one shared leaf certificate. connectTo starts every listed
 * name so that it can report that server's port.
 */
#include "LoopbackHosts.h"

namespace speedserver {

LoopbackHosts::LoopbackHosts(std::vector<std::string> names)
    : names_(std::move(names)), certificates_(TestCertificates::generate(names_))
{
}

SpeedServer& LoopbackHosts::host(const std::string& name)
{
    // operator[] adds an empty slot for an unknown name, so host makes a server for any name it is
    // asked for.
    auto& server = servers_[name];
    if (!server) {
        server = std::make_unique<SpeedServer>(certificates_.leafPem, certificates_.leafKeyPem);
        server->start();
    }
    return *server;
}

std::vector<std::string> LoopbackHosts::connectTo()
{
    std::vector<std::string> entries;
    for (const auto& name : names_)
        entries.push_back(name + ":443:127.0.0.1:" + std::to_string(host(name).port()));
    return entries;
}

}  // namespace speedserver
