// "/describe FILE": what the program reads in an archive record, for people and scripts.
#pragma once

#include "qxCommandLine.h"
#include "qxRecordDescription.h"

#include <string>
#include <vector>

// Prints the description of the file of "/describe FILE" on standard output and gives 0, or prints why it
// cannot be read on standard error and gives 1.
int RunDescribe(const TqxSwitchValue<std::string> &FileName);
