// The application's configuration of its settings component: the built-in default text,
// the command-line help and the component's other properties.
#pragma once

#include "qxINI_File.h"

// The 75 lines of the built-in default settings text.
const TStringList &AppDefaultSettingsText();
// The three lines of the command-line help.
const TStringList &AppCmdLineHelp();
// Gives the settings component the properties the main window sets on it.
void ConfigureAppSettings(TqxINI_File &Settings);
