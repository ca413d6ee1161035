// Runs a program as an ordinary account without a way back to root, with its own home folder:
// the guest's busybox has no su without a user database.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    // as-user UID HOME PROGRAM [ARGUMENT...]
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s uid home program [argument...]\n", argv[0]);
        return 2;
    }
    const auto user = static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10));
    const std::string home = argv[2];
    mkdir(home.c_str(), 0700);
    if (chown(home.c_str(), user, user) != 0 || setgroups(0, nullptr) != 0 || setgid(user) != 0 ||
        setuid(user) != 0 || setuid(0) == 0) {
        std::fprintf(stderr, "as-user: cannot become uid %u\n", static_cast<unsigned>(user));
        return 126;
    }
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    execvp(argv[3], argv + 3);
    std::perror("as-user: exec");
    return 127;
}
