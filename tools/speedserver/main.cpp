// kestrova-speedserver: the loopback speed-test server on its own, for measuring the client by hand.
//   kestrova-speedserver [--listen ADDRESS] [--send-mbit R] [--read-mbit R] [--ca-out FILE]
// Prints the port it listens on (127.0.0.1 unless told), then serves until interrupted; then prints
// what it saw: transfer requests per direction, body bytes sent and read, "100 Continue" answers.
#include "SpeedServer.h"
#include "TestCertificates.h"
#include "ToolArguments.h"
#include "platform/Xdg.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A terabit a second: far past any link this server is measured over.
    const double maxMbit = 1e6;
    double sendMbit = 0, readMbit = 0;
    std::string caOut, address = "127.0.0.1";
    toolargs::parse(argc, argv,
                    {toolargs::listenAddress("--listen", address),
                     toolargs::number("--send-mbit", sendMbit, 0, maxMbit),
                     toolargs::number("--read-mbit", readMbit, 0, maxMbit), toolargs::outputFile("--ca-out", caOut)},
                    "usage: kestrova-speedserver [--listen ADDRESS] [--send-mbit R] [--read-mbit R] [--ca-out FILE]\n"
                    "  --listen ADDRESS  the address to serve on (default 127.0.0.1)\n"
                    "  --send-mbit R     pace the downloads at R Mbit/s, 0 to 1000000 (default 0: unpaced)\n"
                    "  --read-mbit R     pace the uploads at R Mbit/s, 0 to 1000000 (default 0: unpaced)\n"
                    "  --ca-out FILE     write the certificate authority the clients must trust to FILE (in a folder that exists)\n");
    // Blocked before anything starts: the server's threads inherit the mask, and a stop that comes as soon as
    // the port is out still ends the serving here.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const auto certs = speedserver::TestCertificates::generate({"intl.test", "maker.test"});
    if (certs.caPem.empty()) {
        toolargs::complain("cannot make the test certificates");
        return 1;
    }
    // Whole or not at all: a full disk leaves no empty CA file for a client to trust.
    if (!caOut.empty() && !platform::writeChosenFileAtomically(QString::fromLocal8Bit(caOut.c_str()),
                                                               QByteArray::fromStdString(certs.caPem))) {
        toolargs::complain("cannot write " + caOut + ": " + platform::writeErrorText(errno));
        return 1;
    }

    speedserver::SpeedServer server(certs.leafPem, certs.leafKeyPem);
    if (!server.start(address)) {
        toolargs::complain("cannot serve on " + address);
        return 1;
    }
    server.setSendRate(sendMbit * 1e6 / 8);
    server.setReadRate(readMbit * 1e6 / 8);
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&set, &sig);
    server.stop();
    // Transfers only: the latency probe's HEAD of the download path is no transfer.
    int downs = 0, ups = 0;
    for (const auto& r : server.requestsSeen()) {
        const bool down = r.path == "/__down" || r.path == "/kestrova-speed/v1/down";
        const bool up = r.path == "/__up" || r.path == "/kestrova-speed/v1/up";
        downs += down && r.method == "GET";
        ups += up && r.method == "POST";
    }
    std::printf("requests-down=%d requests-up=%d sent=%lld read=%lld continues=%d\n", downs, ups,
                static_cast<long long>(server.bodyBytesSent()), static_cast<long long>(server.bodyBytesRead()),
                server.continuesSent());
    return 0;
}
