#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"

namespace rb {

// A decoded picture: RGBA8 pixels, top row first (the order of picture files).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

enum class RequestResult {
    InProgress,           // not sent, or not completed yet
    Success,              // a 2xx answer (or a readable file) within the limits
    ConnectionError,      // unreachable, refused, timed out, TLS failure, unsupported address
    ProtocolError,        // the server answered with a status outside 2xx, or redirected too often
    DataProcessingError,  // the body broke a limit or is not a picture
};

// What a request may do. Every limit holds whatever the server says: a body over the cap is a
// failure, not a truncated success.
struct RequestLimits {
    size_t maxBodyBytes = size_t{1} << 20;
    int maxRedirects = 5;
    double connectTimeoutSeconds = 10.0;
    double totalTimeoutSeconds = 30.0;
    // Schemes the address may have. Redirects may only lead to http and https, never to a local file.
    std::vector<std::string> schemes{"http", "https", "file"};
};

// Pictures are decoded only when they are PNG or JPEG and their header stays inside these sizes, so a
// small file that claims an enormous picture is refused before any pixel is allocated.
struct PictureLimits {
    int maxSide = 4096;
    int64_t maxPixels = int64_t{4} << 20;  // 4 Mpx: 16 MiB of RGBA
};

RequestLimits DefaultPictureRequestLimits();  // RequestLimits with a 4 MiB body cap

namespace detail {
struct RequestState;
}

// A GET request, completed on the main thread at the start of a frame (see NetSystem for which
// frame). The handle is cheap to copy; copies share the request. Typical use in a routine:
//
//     WebRequest req = WebRequest::Get(url);
//     req.Send();
//     co_await req.Wait();
//     if (req.succeeded()) Use(req.text());
//     req.Dispose();
class WebRequest {
public:
    enum class Kind { Text, Picture };

    WebRequest() = default;
    static WebRequest Get(std::string url, RequestLimits limits = {});
    // Downloads a picture and decodes it off the main thread.
    static WebRequest GetTexture(std::string url, RequestLimits limits = DefaultPictureRequestLimits(),
                                 PictureLimits pictures = {});

    // Starts the transfer; a second call does nothing. Needs a running engine.
    void Send();
    // Gives up on the request: it completes with no result, and the transfer is dropped.
    void Dispose();

    explicit operator bool() const { return static_cast<bool>(s_); }
    bool isDone() const;
    RequestResult result() const;
    bool succeeded() const { return result() == RequestResult::Success; }
    long responseCode() const;      // HTTP status; 0 for files and failures before an answer
    const std::string& error() const;
    const std::string& text() const;  // the body of a Text request
    std::shared_ptr<const Picture> texture() const;  // the picture of a successful Picture request
    const std::string& url() const;
    Kind kind() const;

    // For `co_await`: resumes in the first frame where the request is done.
    WaitUntil Wait() const;

private:
    std::shared_ptr<detail::RequestState> s_;
};

}  // namespace rb
