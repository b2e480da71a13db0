#include <sys/stat.h>

#include "shell/app.hpp"

int main(int argc, char** argv) {
    // The database, settings, histories and reports are the user's alone: every file the
    // program creates is 0600 and every directory 0700.
    ::umask(077);
    if (auto code = shell::handle_command_line(argc, argv)) return *code;
    shell::run_app();
}
