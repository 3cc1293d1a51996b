// The run command: `vantrice run [options] SCRIPT`, also the program
// vantrice-run. Evaluates a script in our own host and requests every frame
// of its final clip in order, as a player or encoder would.
#pragma once

#include <string>
#include <vector>

// Runs the command on its arguments (the program's name not among them);
// messages begin with `program`. Returns the exit code: 0, 1 for a script or
// run error, 2 for a usage error.
int RunCommand(const std::vector<std::string>& args, const std::string& program);
