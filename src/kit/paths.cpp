#include "setup.h"
namespace ol {
std::string Setup::ToAbsolutePathname(const std::string& p) { return p; }
} // namespace ol
