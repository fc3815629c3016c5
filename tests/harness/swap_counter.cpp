// Counts the game's flips. Preloaded into the game (LD_PRELOAD) with KELVO_SWAP_COUNT naming a
// file, it wraps glXSwapBuffers: after the real swap (or the frame pacer's, when both are
// preloaded) it adds one to an 8-byte counter mapped from that file, which the harness reads
// (`od -An -t u8 -N8 FILE`) while the game runs.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using swap_function = void (*)(void* display, unsigned long drawable);

static std::atomic<uint64_t>* counter;

static void map_counter() {
    const char* path = std::getenv("KELVO_SWAP_COUNT");
    if (!path)
        return;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (ftruncate(fd, sizeof(uint64_t)) == 0) {
        void* p = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED)
            counter = static_cast<std::atomic<uint64_t>*>(p);
    }
    close(fd);
}

// The same name and calling convention as libGL's; the display and drawable are passed on.
extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    static swap_function next_swap;
    static bool mapped;
    if (!next_swap)
        next_swap = reinterpret_cast<swap_function>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (!mapped) {
        mapped = true;
        map_counter();
    }
    if (next_swap)
        next_swap(display, drawable);
    if (counter)
        counter->fetch_add(1);
}
