#include <sys/stat.h>

#include "shell/app.hpp"

int main() {
    // The database, settings, histories and reports are the user's alone: every file the
    // program creates is 0600 and every directory 0700.
    ::umask(077);
    shell::run_app();
}
