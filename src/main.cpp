#include "shell/app.hpp"

int main() { shell::run_app(); }
