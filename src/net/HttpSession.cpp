#include "net/HttpSession.h"

#include "net/BootClock.h"

#include <curl/curl.h>

#include <algorithm>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <new>
#include <map>
#include <mutex>
#include <thread>

namespace net {

namespace {

struct Transfer {
    HttpSession::State* state = nullptr;
    HttpTask task;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    std::optional<HttpResponse> response;
    std::int64_t bodyBytes = 0;
    std::int64_t uploadReported = 0;
    std::int64_t lastActivity = 0;
    HttpError abortReason = HttpError::none;

    ~Transfer()
    {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
        if (connectTo) curl_slist_free_all(connectTo);
    }
};

std::string mimeTypeOf(const std::string& contentType)
{
    std::string type = contentType.substr(0, contentType.find(';'));
    const auto first = type.find_first_not_of(" \t");
    const auto last = type.find_last_not_of(" \t");
    if (first == std::string::npos) return {};
    type = type.substr(first, last - first + 1);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return type;
}

HttpError errorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return HttpError::none;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::timedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return HttpError::tooLarge;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return HttpError::tls;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return HttpError::connect;
    default:
        return HttpError::other;
    }
}

}  // namespace

struct HttpSession::State {
    HttpSessionConfig config;
    std::shared_ptr<HttpDelegate> delegate;  // session thread only, after construction
    CURLM* multi = nullptr;
    std::uint64_t gateToken = 0;

    std::mutex lock;  // guards the fields down to `done`
    std::vector<std::pair<HttpTask, HttpRequest>> pending;
    std::uint64_t nextId = 1;
    bool invalidated = false;
    bool done = false;  // every cancellation delivered; no callback follows
    std::condition_variable doneChanged;

    std::thread::id threadId;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active;  // session thread only
    std::vector<std::pair<HttpTask, HttpRequest>> starting;     // session thread only
    bool silenced = false;                                     // session thread only

    void run();
    void add(const HttpTask& task, HttpRequest request);
    void finish(Transfer& t, std::optional<HttpResponse> response, HttpError error);
    void remove(std::uint64_t id, HttpError error);
    void readResponse(Transfer& t);
    void reportUpload(Transfer& t, std::int64_t sentSoFar);
    void cancelEverything();
    bool gateClosed() const { return !config.allowsExpensive && config.gate && config.gate->isMetered(); }

    static size_t onWrite(char* data, size_t size, size_t count, void* user);
    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow);
};

void HttpSession::globalInit()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // With CURLOPT_NOSIGNAL curl leaves SIGPIPE alone; a peer that hangs up must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

std::shared_ptr<const HttpBody> HttpBody::zeros(std::size_t size)
{
    // calloc leaves fresh memory from the system as it is (already zero) instead of writing it.
    char* data = static_cast<char*>(std::calloc(std::max<std::size_t>(size, 1), 1));
    if (!data) throw std::bad_alloc();
    return std::shared_ptr<const HttpBody>(new HttpBody(data, size));
}

HttpBody::~HttpBody() { std::free(data_); }

HttpSession::HttpSession(HttpSessionConfig config, std::shared_ptr<HttpDelegate> delegate)
    : state_(std::make_shared<State>())
{
    state_->config = std::move(config);
    state_->delegate = std::move(delegate);
    state_->multi = curl_multi_init();
    if (state_->config.gate) {
        CURLM* multi = state_->multi;
        state_->gateToken = state_->config.gate->subscribe([multi] { curl_multi_wakeup(multi); });
    }
    std::thread thread([state = state_] { state->run(); });
    state_->threadId = thread.get_id();
    thread.detach();
}

HttpSession::~HttpSession() { invalidate(); }

std::uint64_t HttpSession::start(HttpRequest request)
{
    std::uint64_t id = 0;
    {
        std::lock_guard guard(state_->lock);
        if (state_->invalidated) return 0;
        id = state_->nextId++;
        state_->pending.emplace_back(HttpTask{id, request.method}, std::move(request));
    }
    curl_multi_wakeup(state_->multi);
    return id;
}

void HttpSession::invalidate()
{
    State& s = *state_;
    {
        std::unique_lock guard(s.lock);
        if (!s.invalidated) {
            s.invalidated = true;
            if (std::this_thread::get_id() != s.threadId) curl_multi_wakeup(s.multi);
        }
        if (std::this_thread::get_id() != s.threadId) {
            s.doneChanged.wait(guard, [&] { return s.done; });
            return;
        }
    }
    // Called from one of our own callbacks: deliver the cancellations now; the loop frees the
    // handles once the callback has returned.
    if (!s.silenced) s.cancelEverything();
}

void HttpSession::State::cancelEverything()
{
    std::vector<std::pair<HttpTask, HttpRequest>> queued;
    {
        std::lock_guard guard(lock);
        queued.swap(pending);
    }
    silenced = true;
    auto d = delegate;
    queued.insert(queued.begin(), std::make_move_iterator(starting.begin()),
                  std::make_move_iterator(starting.end()));
    starting.clear();
    if (d) {
        for (auto& [id, t] : active) d->completed(t->task, t->response, HttpError::cancelled);
        for (auto& [task, request] : queued) d->completed(task, std::nullopt, HttpError::cancelled);
    }
    std::lock_guard guard(lock);
    // Anything queued by the callbacks above never starts either.
    for (auto& [task, request] : pending)
        if (d) d->completed(task, std::nullopt, HttpError::cancelled);
    pending.clear();
    done = true;
    doneChanged.notify_all();
}

void HttpSession::State::run()
{
    while (true) {
        bool stop = false;
        {
            std::lock_guard guard(lock);
            stop = invalidated;
            if (!stop) starting.swap(pending);
        }
        if (stop) {
            if (!silenced) cancelEverything();
            for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
            active.clear();
            break;
        }

        const bool closed = gateClosed();
        // One at a time, so that a delegate that invalidates part way still cancels the rest.
        std::reverse(starting.begin(), starting.end());
        while (!starting.empty() && !silenced) {
            auto [task, request] = std::move(starting.back());
            starting.pop_back();
            if (closed)
                delegate->completed(task, std::nullopt, HttpError::meteredRefused);
            else
                add(task, std::move(request));
        }
        if (closed) {
            std::vector<std::uint64_t> ids;
            for (auto& [id, t] : active) ids.push_back(id);
            for (auto id : ids) remove(id, HttpError::meteredRefused);
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t || silenced) continue;
            const HttpError error =
                t->abortReason != HttpError::none ? t->abortReason : errorOf(msg->data.result);
            remove(t->task.id, error);
        }

        // Idle limits are kept here rather than by curl, whose low-speed window counts whole seconds.
        const std::int64_t now = bootNanoseconds();
        std::int64_t wait = 1000;
        std::vector<std::uint64_t> idle;
        for (auto& [id, t] : active) {
            const std::int64_t limit = std::int64_t(t->request.idleTimeout * 1e9);
            const std::int64_t left = t->lastActivity + limit - now;
            if (left <= 0)
                idle.push_back(id);
            else
                wait = std::min<std::int64_t>(wait, left / 1'000'000 + 1);
        }
        for (auto id : idle) remove(id, HttpError::timedOut);
        if (!idle.empty()) continue;

        curl_multi_poll(multi, nullptr, 0, int(wait), nullptr);
    }

    if (config.gate) config.gate->unsubscribe(gateToken);
    curl_multi_cleanup(multi);
    multi = nullptr;
    delegate.reset();
}

void HttpSession::State::add(const HttpTask& task, HttpRequest request)
{
    auto t = std::make_unique<Transfer>();
    t->state = this;
    t->task = task;
    t->request = std::move(request);
    t->lastActivity = bootNanoseconds();
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    if (!e) {
        delegate->completed(task, std::nullopt, HttpError::other);
        return;
    }
    const HttpRequest& r = t->request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &State::onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &State::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &State::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    if (r.wholeTimeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(r.wholeTimeout * 1000));
    if (r.maxBodyBytes) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(*r.maxBodyBytes));

    switch (r.method) {
    case HttpMethod::head:
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
    case HttpMethod::get:
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        break;
    case HttpMethod::post: {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        static const char empty = 0;
        const char* data = r.body && r.body->size() > 0 ? r.body->data() : &empty;
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, data);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body ? r.body->size() : 0));
        t->headers = curl_slist_append(t->headers, ("Content-Type: " + r.contentType).c_str());
        // Without this curl waits up to a second for "100 Continue" before sending a large body.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        break;
    }
    }

    if (const auto& test = config.test) {
        curl_blob ca{const_cast<char*>(test->caPem.data()), test->caPem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &ca);
        for (const auto& entry : test->connectTo)
            t->connectTo = curl_slist_append(t->connectTo, entry.c_str());
        if (t->connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connectTo);
        curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    }

    curl_multi_add_handle(multi, e);
    active.emplace(task.id, std::move(t));
}

void HttpSession::State::readResponse(Transfer& t)
{
    if (t.response) return;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0) return;
    HttpResponse r;
    r.status = int(status);
    const char* type = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type);
    if (type) r.contentType = type;
    r.mimeType = mimeTypeOf(r.contentType);
    const char* location = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    if (location) r.location = location;
    t.response = std::move(r);
}

void HttpSession::State::reportUpload(Transfer& t, std::int64_t sentSoFar)
{
    if (sentSoFar <= t.uploadReported) return;
    const std::int64_t increment = sentSoFar - t.uploadReported;
    t.uploadReported = sentSoFar;
    t.lastActivity = bootNanoseconds();
    delegate->sent(t.task, increment);
}

void HttpSession::State::remove(std::uint64_t id, HttpError error)
{
    auto it = active.find(id);
    if (it == active.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    active.erase(it);
    curl_multi_remove_handle(multi, t->easy);
    if (silenced) return;
    curl_off_t uploaded = 0;
    if (curl_easy_getinfo(t->easy, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK)
        reportUpload(*t, std::int64_t(uploaded));
    if (silenced) return;
    readResponse(*t);
    delegate->completed(t->task, t->response, error);
}

size_t HttpSession::State::onWrite(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    State& s = *t.state;
    if (s.silenced) return 0;
    std::size_t n = size * count;
    t.lastActivity = bootNanoseconds();
    s.readResponse(t);
    if (!t.response) return n;
    bool over = false;
    if (t.request.maxBodyBytes && t.bodyBytes + std::int64_t(n) > *t.request.maxBodyBytes) {
        n = std::size_t(*t.request.maxBodyBytes - t.bodyBytes);
        over = true;
    }
    t.bodyBytes += std::int64_t(n);
    if (n > 0) {
        try {
            s.delegate->received(t.task, *t.response, data, n);
        } catch (...) {
            // Nothing may unwind through curl's C frames: what the receiver can't hold fails the transfer.
            t.abortReason = HttpError::other;
            return 0;
        }
    }
    if (over) {
        t.abortReason = HttpError::tooLarge;
        return 0;
    }
    return s.silenced ? 0 : size * count;
}

size_t HttpSession::State::onHeader(char*, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    t.lastActivity = bootNanoseconds();
    return size * count;
}

int HttpSession::State::onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto& t = *static_cast<Transfer*>(user);
    State& s = *t.state;
    if (s.silenced) return 1;
    s.reportUpload(t, std::int64_t(ulnow));
    return s.silenced ? 1 : 0;
}

}  // namespace net
