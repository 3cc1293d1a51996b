// Text for HTML and SVG (XML) documents.
#pragma once

#include <string>

// `text` with & < > " written as entities, for element text and quoted
// attribute values alike.
std::string MarkupEscape(const std::string& text);
