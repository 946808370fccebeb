#pragma once

#include "speedtest/HttpEnvironment.h"

#include <QString>
#include <functional>
#include <memory>

namespace speedtest {

struct ProbeResult {
    double milliseconds = 0;  // meaningless when failed
    bool failed = true;

    bool operator==(const ProbeResult&) const = default;
};

// A running probe. Dropping it or calling cancel ends the request; the result is then failed.
class ProbeHandle {
public:
    virtual ~ProbeHandle() = default;
    virtual void cancel() = 0;
};

// Times one HEAD request on a session of its own (its own connection, name lookup and TLS
// handshake, nothing kept), following no redirect.
struct NetworkHTTPSProbe {
    // `done` runs exactly once, on the probe's own thread. With `requireSuccess` only a 2xx answer
    // counts; otherwise any HTTP answer does, redirects and errors included.
    static std::unique_ptr<ProbeHandle> probe(const QString& url, double timeout, bool allowsCellular,
                                              bool requireSuccess, std::function<void(ProbeResult)> done,
                                              const HttpEnvironment& environment = {});
};

}  // namespace speedtest
