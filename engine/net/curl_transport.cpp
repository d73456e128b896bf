/*
 * Carries out one FetchJob with libcurl, blocking the calling thread until the transfer ends.
 * Fetch tries the plain-file route first, then takes the function table from Curl(), sets up a
 * fresh handle and runs it. A Transfer on Fetch's stack ties the handle to the callbacks: OnBody
 * collects bytes in it and OnProgress reads the cancel flag through it. Afterwards the curl code,
 * the overCap flag and the HTTP status together decide the outcome.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/net/curl_library.h"
#include "engine/net/file_fetch.h"
#include "engine/net/transport.h"
#include "engine/net/url.h"

namespace rb {

namespace {

struct Transfer {
    std::string body;
    size_t cap = 0;
    bool overCap = false;
    const std::atomic<bool>* cancel = nullptr;
};

// The size is checked before appending, so body never grows past cap: with a cap of 100 and 90
// bytes held, a piece of 10 is taken and one of 11 is refused whole. The overCap flag tells Fetch
// why the transfer stopped, since the write error alone would be classified as a ConnectionError.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t.body.size() + n > t.cap) {
        t.overCap = true;
        return 0;  // makes curl stop with CURLE_WRITE_ERROR
    }
    t.body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which Fetch reports as
    // "cancelled". The cancel pointer must be set before the transfer starts.
    return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

// Rounds up so a tiny positive timeout does not turn into 0, which curl reads as its default or as
// no limit: 0.0004 s gives 1 ms. Zero or negative seconds do give 0.
long Millis(double seconds) { return seconds > 0 ? static_cast<long>(std::ceil(seconds * 1000.0)) : 0; }

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
}

// Fetch handles an oversized body and a cancellation before calling this. Codes not listed, such
// as a failed name lookup or a timeout, count as ConnectionError.
RequestResult Classify(CURLcode code) {
    switch (code) {
        case CURLE_HTTP_RETURNED_ERROR:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_WEIRD_SERVER_REPLY: return RequestResult::ProtocolError;
        case CURLE_FILESIZE_EXCEEDED: return RequestResult::DataProcessingError;
        default: return RequestResult::ConnectionError;
    }
}

class CurlTransport final : public Transport {
public:
    FetchOutcome Fetch(const FetchJob& job, const std::atomic<bool>& cancel) override {
        // Before the library is asked for: a run that reads only local files never loads it.
        if (std::optional<FetchOutcome> local = FetchPlainFile(job, cancel)) return std::move(*local);
        FetchOutcome out;
        std::string why;
        const CurlLibrary* curl = Curl(&why);
        if (!curl) {
            out.error = why;
            return out;
        }
        // The deleter is the loaded curl_easy_cleanup pointer, so each return below releases the
        // handle.
        std::unique_ptr<CURL, decltype(curl->easy_cleanup)> h(curl->easy_init(), curl->easy_cleanup);
        if (!h) {
            out.error = "could not start a transfer";
            return out;
        }
        CURL* c = h.get();
        Transfer t;
        t.cap = job.limits.maxBodyBytes;
        t.cancel = &cancel;
        char errbuf[CURL_ERROR_SIZE] = {};

        // Redirects get a narrower list than the first address: schemes {"file", "https"} leave
        // only "https", so a web answer cannot lead to a local file. If neither web scheme is
        // allowed, the list is empty and redirects are not followed.
        std::vector<std::string> redirectSchemes;
        for (const auto& s : job.limits.schemes)
            if (s == "http" || s == "https") redirectSchemes.push_back(s);
        const std::string protocols = Join(job.limits.schemes);
        const std::string redirects = Join(redirectSchemes);

        const std::string url = EscapeSpaces(job.url);
        curl->easy_setopt(c, CURLOPT_URL, url.c_str());
        curl->easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols.c_str());
        curl->easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for timeouts
        curl->easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        // curl calls a 404 a success unless told otherwise; statuses outside 2xx are checked below too.
        curl->easy_setopt(c, CURLOPT_FAILONERROR, 1L);
        if (job.limits.maxRedirects > 0 && !redirects.empty()) {
            curl->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
            curl->easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(job.limits.maxRedirects));
            curl->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, redirects.c_str());
        }
        curl->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, Millis(job.limits.connectTimeoutSeconds));
        curl->easy_setopt(c, CURLOPT_TIMEOUT_MS, Millis(job.limits.totalTimeoutSeconds));
        // HTTPS checks the peer against the system's certificate store; never switched off.
        curl->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl->easy_setopt(c, CURLOPT_USERAGENT, "Ridgeback/1.0");
        // Refuses early when the server announces the size; the write callback catches the rest.
        curl->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.limits.maxBodyBytes));
        curl->easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
        curl->easy_setopt(c, CURLOPT_WRITEDATA, &t);
        // curl calls the progress function only while NOPROGRESS is 0; without this, a
        // cancellation would go unnoticed until the transfer ended.
        curl->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl->easy_setopt(c, CURLOPT_XFERINFODATA, &t);

        const CURLcode code = curl->easy_perform(c);
        long status = 0;
        curl->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        out.responseCode = status;

        if (code == CURLE_OK) {
            // A file has no HTTP status and reports 0, so the 2xx test is kept to http and https.
            // With redirects off, a 302 reaches this point as CURLE_OK and becomes a
            // ProtocolError.
            const bool http = UrlIsHttp(*curl, c);
            if (http && (status < 200 || status > 299)) {
                out.result = RequestResult::ProtocolError;
                out.error = "HTTP status " + std::to_string(status);
                return out;
            }
            out.result = RequestResult::Success;
            out.body = std::move(t.body);
            return out;
        }
        if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
            out.result = RequestResult::DataProcessingError;
            out.error = BodyOverLimitError(job.limits.maxBodyBytes);
            return out;
        }
        if (code == CURLE_ABORTED_BY_CALLBACK) {
            out.result = RequestResult::ConnectionError;
            out.error = "cancelled";
            return out;
        }
        out.result = Classify(code);
        out.error = errbuf[0] ? errbuf : curl->easy_strerror(code);
        // Replaces curl's own text, so a 404 reads "HTTP status 404" in the same form as the
        // statuses refused above.
        if (code == CURLE_HTTP_RETURNED_ERROR && status > 0) out.error = "HTTP status " + std::to_string(status);
        return out;
    }

private:
    static bool UrlIsHttp(const CurlLibrary& curl, CURL* c) {
        const char* scheme = nullptr;
        curl.easy_getinfo(c, CURLINFO_SCHEME, &scheme);
        if (!scheme) return false;
        std::string s(scheme);
        // curl may give the scheme in capitals. The unsigned char parameter matters because
        // tolower is undefined for negative values.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return s == "http" || s == "https";
    }
};

}  // namespace

std::unique_ptr<Transport> MakeCurlTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace rb
