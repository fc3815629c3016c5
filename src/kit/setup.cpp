#include "setup.h"
namespace ol {
bool Setup::SetupProgram(bool, bool, bool) { return false; }
bool Setup::SetupScreen(int, int, bool, int, int, int) { return false; }
bool Setup::IsScreenOpen() { return false; }
} // namespace ol
