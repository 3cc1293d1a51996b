// Registers the host's sources as script functions, through AddFunction
// like any plugin's: Y4MSource, PulldownSource and, when built with FFMS2,
// VideoSource.
#pragma once

#include "host/environment.h"

struct SourceSettings {
    bool show_progress = false;  // VideoSource's indexing progress line on standard error
    bool stdin_taken = false;    // standard input can be read only once
    bool read_ahead = true;      // sources decode the next frames on a second thread
};

// `settings` must outlive the environment's use of the functions.
void RegisterSources(Environment& env, SourceSettings* settings);
