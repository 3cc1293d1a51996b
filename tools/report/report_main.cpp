// vantrice-report: the report command under the program's own name.
#include <string>
#include <vector>

#include "tools/report/report_command.h"

int main(int argc, char** argv) { return ReportCommand({argv + 1, argv + argc}, "vantrice-report"); }
