// The analyse command: `vantrice analyse [options] FILE...`. Opens each file
// itself, measures every frame with the plugins' filter core and prints the
// report; with several files, a summary line for each at the end.
#pragma once

#include <string>
#include <vector>

// Runs the command on its arguments (the program's name not among them);
// messages begin with `program`. Returns the exit code: 0; 1 when an input
// could not be analysed or an output not written (the other inputs are
// analysed all the same); 2 for a usage error.
int AnalyseCommand(const std::vector<std::string>& args, const std::string& program);
