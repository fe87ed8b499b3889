// Entry point of the desktop program: no arguments are read; everything is compiled in.
#include "lib/app.h"

int main() { return tavo::desktop::run(); }
