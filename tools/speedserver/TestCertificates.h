#pragma once

#include <string>
#include <vector>

namespace speedserver {

// A throw-away certificate authority and one server certificate it signed, made fresh in memory for
// a test run; nothing of it is ever stored in the source tree.
struct TestCertificates {
    std::string caPem;
    std::string leafPem;
    std::string leafKeyPem;

    // The leaf names `dnsNames`, "localhost" and 127.0.0.1. Empty fields on failure.
    static TestCertificates generate(const std::vector<std::string>& dnsNames);
};

}  // namespace speedserver
