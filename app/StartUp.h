// The program's start-up on whatever backend the application runs on: the plotting classes its form
// description names, the application's title, and the main form, Form1.
#pragma once

#include "platform/Application.h"

namespace zarn {

void StartUp(TApplication& application);

}  // namespace zarn
