/*
 * Loads libcurl with dlopen, resolves the functions the game calls into a table and hands that
 * table to callers. Curl() runs Open() once per process; its outcome stays in a static, so a
 * failed load is not retried and later callers get the same reason.
 */
#include "engine/net/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace rb {

namespace {

struct Opened {
    CurlLibrary api;
    bool ok = false;
    std::string why;
};

template <class Fn>
bool Bind(void* lib, const char* name, Fn& slot, std::string& why) {
    slot = reinterpret_cast<Fn>(dlsym(lib, name));
    // Only the first missing name is kept: with curl_url and curl_free both absent, why names
    // curl_url.
    if (!slot && why.empty()) why = std::string("libcurl has no ") + name;
    return slot != nullptr;
}

Opened Open() {
    Opened o;
    // The library's run-time name (its package, libcurl4, is one of the game's dependencies). It
    // stays loaded for the process's life: transfers may run on worker threads until exit.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // dlerror may return null, and a std::string must not be built from null, hence the
        // fallback text.
        const char* e = dlerror();
        o.why = std::string("the network library cannot be loaded: ") + (e ? e : "libcurl.so.4 is missing");
        return o;
    }
    CurlLibrary& a = o.api;
    decltype(&::curl_global_init) globalInit = nullptr;
    bool all = Bind(lib, "curl_global_init", globalInit, o.why);
    all &= Bind(lib, "curl_easy_init", a.easy_init, o.why);
    all &= Bind(lib, "curl_easy_cleanup", a.easy_cleanup, o.why);
    all &= Bind(lib, "curl_easy_setopt", a.easy_setopt, o.why);
    all &= Bind(lib, "curl_easy_perform", a.easy_perform, o.why);
    all &= Bind(lib, "curl_easy_getinfo", a.easy_getinfo, o.why);
    all &= Bind(lib, "curl_easy_strerror", a.easy_strerror, o.why);
    all &= Bind(lib, "curl_url", a.url, o.why);
    all &= Bind(lib, "curl_url_cleanup", a.url_cleanup, o.why);
    all &= Bind(lib, "curl_url_set", a.url_set, o.why);
    all &= Bind(lib, "curl_url_get", a.url_get, o.why);
    all &= Bind(lib, "curl_free", a.free, o.why);
    if (!all) return o;
    // libcurl's global setup has to succeed before a handle is made. On failure ok is still false,
    // so Curl() returns null although the slots are filled.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        o.why = "the network library did not start";
        return o;
    }
    o.ok = true;
    return o;
}

}  // namespace

const CurlLibrary* Curl(std::string* why) {
    static std::once_flag once;
    static Opened opened;
    std::call_once(once, [] { opened = Open(); });
    if (!opened.ok && why) *why = opened.why;
    return opened.ok ? &opened.api : nullptr;
}

}  // namespace rb
