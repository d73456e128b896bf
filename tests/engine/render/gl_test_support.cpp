// Leak checking with a GL driver loaded. Mesa keeps a few allocations for the life of the process
// and its driver modules are unloaded when SDL closes video, after which LeakSanitizer can only
// report "<unknown module>". Keeping those modules loaded lets the report name them, and the
// suppressions below leave out what belongs to the driver, so leaks of our own code still fail.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

namespace rb::testing {

void KeepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (!name || !*name) return 0;
            for (const char* part : {"dri", "mesa", "LLVM", "gallium", "GLX", "EGL", "glapi", "libdrm", "libSDL2"})
                if (std::strstr(name, part)) {
                    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            return 0;
        },
        nullptr);
}

}  // namespace rb::testing

extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libGLX_mesa\n"
           "leak:libEGL_mesa\n"
           "leak:libglapi\n"
           "leak:libdrm\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libdbus\n"
           "leak:libSDL2\n";
}
