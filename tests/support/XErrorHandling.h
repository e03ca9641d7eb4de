#pragma once

namespace XErrorHandling
{
/** Lets X errors pass, as JUCE itself arranges in an application and hosts do in
    theirs; otherwise Xlib ends the process at the first one. A bare Xvfb without a
    window manager has none of the window-manager atoms JUCE's windows ask about.
*/
void ignoreErrors();
} // namespace XErrorHandling
