// vantrice-run: the run command under the program's own name.
#include <string>
#include <vector>

#include "tools/run/run_command.h"

int main(int argc, char** argv) { return RunCommand({argv + 1, argv + argc}, "vantrice-run"); }
