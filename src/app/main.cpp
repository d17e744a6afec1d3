// Quovix desktop program: options --data-dir DIR and --no-splash.
#include "shell/Application.h"

int main(int argc, char **argv) { return qx::shell::RunApplication(argc, argv); }
