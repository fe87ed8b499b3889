// tavo-host: reads one call per line on standard input and writes answers and events as
// lines on standard output. Uses XDG_DATA_HOME like the program.
#include <iostream>

#include "stdio_host.h"

int main() {
  tavo::desktop::StdioHost host(tavo::desktop::read_data_home_environment(), stdout);
  return host.serve(std::cin);
}
