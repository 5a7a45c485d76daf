// The process entry: the program is the shell library's `run`.
#include "shell/run.h"

int main() { niral::shell::run(); }
