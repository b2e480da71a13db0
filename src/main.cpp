#include "shell/lib.hpp"

int main() { shell::run_app(); }
