// Stands in for a driver's swap control. Preloaded into the game (LD_PRELOAD) with
// KELVO_SWAP_OFFER and KELVO_SWAP_INTERVAL_LOG set, it changes what GLX says it offers and notes
// every swap interval asked, one line each ("EXT 1"), in the file KELVO_SWAP_INTERVAL_LOG:
// - KELVO_SWAP_OFFER=EXT: GLX_EXT_swap_control is offered (and the other two hidden), and
//   glXSwapIntervalEXT, as glXGetProcAddress(ARB) gives it, records the interval;
// - KELVO_SWAP_OFFER=none: no swap extension is offered at all; a call that comes all the same
//   is recorded with its extension's name.
// Everything else is passed on to the real libGL.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {

using query_function = const char* (*)(void*, int);
using proc_function = void* (*)(const unsigned char*);

const char* const swap_extensions[] = {"GLX_EXT_swap_control", "GLX_MESA_swap_control",
                                       "GLX_SGI_swap_control"};

std::mutex lock;

void record(const char* extension, long interval) {
    const char* path = std::getenv("KELVO_SWAP_INTERVAL_LOG");
    if (!path)
        return;
    std::lock_guard<std::mutex> hold(lock);
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %ld\n", extension, interval);
        std::fclose(f);
    }
}

bool offer_ext() {
    const char* offer = std::getenv("KELVO_SWAP_OFFER");
    return offer && std::strcmp(offer, "EXT") == 0;
}

// The real list with every swap extension taken out, and GLX_EXT_swap_control put in when
// offered. Built once; the game may keep the pointer.
const char* edited_list(const char* real) {
    static std::string list;
    static bool built;
    std::lock_guard<std::mutex> hold(lock);
    if (built)
        return list.c_str();
    built = true;
    std::string rest = real ? real : "";
    size_t at = 0;
    while (at < rest.size()) {
        size_t end = rest.find(' ', at);
        if (end == std::string::npos)
            end = rest.size();
        const std::string word = rest.substr(at, end - at);
        bool swap = false;
        for (const char* s : swap_extensions)
            swap = swap || word == s;
        if (!word.empty() && !swap)
            list += word + " ";
        at = end + 1;
    }
    if (offer_ext())
        list += "GLX_EXT_swap_control ";
    return list.c_str();
}

void swap_interval_ext(void*, unsigned long, int interval) {
    record("EXT", interval);
}
int swap_interval_mesa(unsigned int interval) {
    record("MESA", long(interval));
    return 0;
}
int swap_interval_sgi(int interval) {
    record("SGI", interval);
    return 0;
}

void* ours(const unsigned char* name) {
    const char* n = reinterpret_cast<const char*>(name);
    if (std::strcmp(n, "glXSwapIntervalEXT") == 0)
        return reinterpret_cast<void*>(swap_interval_ext);
    if (std::strcmp(n, "glXSwapIntervalMESA") == 0)
        return reinterpret_cast<void*>(swap_interval_mesa);
    if (std::strcmp(n, "glXSwapIntervalSGI") == 0)
        return reinterpret_cast<void*>(swap_interval_sgi);
    return nullptr;
}

} // namespace

extern "C" const char* glXQueryExtensionsString(void* display, int screen) {
    static query_function next;
    if (!next)
        next = reinterpret_cast<query_function>(dlsym(RTLD_NEXT, "glXQueryExtensionsString"));
    return edited_list(next ? next(display, screen) : nullptr);
}

extern "C" void* glXGetProcAddressARB(const unsigned char* name) {
    if (void* f = ours(name))
        return f;
    static proc_function next;
    if (!next)
        next = reinterpret_cast<proc_function>(dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
    return next ? next(name) : nullptr;
}

extern "C" void* glXGetProcAddress(const unsigned char* name) {
    if (void* f = ours(name))
        return f;
    static proc_function next;
    if (!next)
        next = reinterpret_cast<proc_function>(dlsym(RTLD_NEXT, "glXGetProcAddress"));
    return next ? next(name) : nullptr;
}
