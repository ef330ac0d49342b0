// A stand-in for pkexec in the tests of the privileged update. The test makes it setuid
// root; it then runs the program it is given as root, as pkexec does once an administrator
// has agreed, or answers as pkexec does when the administrator says no (status 126) while
// a file named "<this program>.refuse" exists.

#include <stdlib.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
    constexpr int REFUSED = 126;
    constexpr int FAILED = 127;
    if (argc < 2) return FAILED;
    char self[4096] = {};
    const auto length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return FAILED;
    if (::access((std::string(self, static_cast<std::size_t>(length)) + ".refuse").c_str(), F_OK) == 0) return REFUSED;
    // pkexec tells the program it starts who asked for it.
    if (::setenv("PKEXEC_UID", std::to_string(::getuid()).c_str(), 1) != 0) return FAILED;
    if (::setgid(0) != 0 || ::setuid(0) != 0) return FAILED;
    ::execv(argv[1], argv + 1);
    return FAILED;
}
