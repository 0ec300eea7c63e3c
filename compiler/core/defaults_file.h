#pragma once
// SET_DEFAULTS: a prepared board configuration read from INC/DEFAULTS.
#include <string>

// Reads every setting the defaults file covers (missing keys give the
// built-in defaults); the declaration markers are left alone.
void ReadDefaultsFile(const std::string& path);
