// Vertical sync: the swap interval asked of the GLX driver through whichever extension it offers.
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <xalleg.h>
#include <GL/glx.h>
#include <cstring>

namespace ol {

// The functions' types as the three extensions give them; looked up by name, as the driver
// offers them.
using swap_interval_ext = void (*)(Display*, GLXDrawable, int);
using swap_interval_mesa = int (*)(unsigned int);
using swap_interval_sgi = int (*)(int);

// The name stands in the space-separated list as a word of its own: GLX_EXT_swap_control is
// not offered by GLX_EXT_swap_control_tear alone.
static bool offers(const char* list, const char* name) {
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

static void* look_up(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

bool Setup::AskSwapInterval(int interval) {
    if (!IsScreenOpen() || interval < 0)
        return false;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == None)
        return false;
    bool asked = false;
    // The context's display is Allegro's, which its event thread reads all the while.
    XLOCK();
    const char* list = glXQueryExtensionsString(display, _xwin.screen);
    if (offers(list, "GLX_EXT_swap_control")) {
        auto set = reinterpret_cast<swap_interval_ext>(look_up("glXSwapIntervalEXT"));
        if (set != nullptr) {
            set(display, drawable, interval);
            asked = true;
        }
    } else if (offers(list, "GLX_MESA_swap_control")) {
        auto set = reinterpret_cast<swap_interval_mesa>(look_up("glXSwapIntervalMESA"));
        asked = set != nullptr && set(unsigned(interval)) == 0;
    } else if (offers(list, "GLX_SGI_swap_control") && interval > 0) {
        auto set = reinterpret_cast<swap_interval_sgi>(look_up("glXSwapIntervalSGI"));
        asked = set != nullptr && set(interval) == 0;
    }
    XUNLOCK();
    return asked;
}

} // namespace ol
