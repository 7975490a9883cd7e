// Registers the plotting component's classes with the platform, so that form descriptions can name
// them. Programs call it once, before they create forms.
#pragma once

namespace zarn {

void RegisterPlotClasses();

}  // namespace zarn
