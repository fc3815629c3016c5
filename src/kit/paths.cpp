// Where the kit finds its fonts and pictures: relative names are taken against the folder
// that holds the executable, so the game finds its data wherever it is started from. A file
// the game writes (the screenshot) goes there too, unless that folder cannot be written.
#include "setup.h"
#include "kit_internal.h"

#include <allegro.h>
#include <climits>
#include <unistd.h>

namespace ol {

// The executable's folder with a trailing '/', or empty when it cannot be found.
static const std::string& executable_folder() {
    static std::string folder;
    static bool known = false;
    if (known)
        return folder;
    char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n > 0) {
        path[n] = '\0';
    } else if (kit_allegro_running()) {
        get_executable_name(path, sizeof path);
    } else {
        return folder; // try again later, perhaps once Allegro runs
    }
    folder = path;
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    known = true;
    return folder;
}

std::string Setup::ToAbsolutePathname(const std::string& pathname) {
    if (pathname.empty() || pathname[0] == '/')
        return pathname;
    return executable_folder() + pathname;
}

std::string Setup::ToWritablePathname(const std::string& name) {
    const std::string& folder = executable_folder();
    if (!folder.empty() && access(folder.c_str(), W_OK) == 0)
        return folder + name;
    char cwd[PATH_MAX + 1];
    if (getcwd(cwd, sizeof cwd))
        return std::string(cwd) + '/' + name;
    return folder + name; // nowhere better: the write fails as it would have
}

} // namespace ol
