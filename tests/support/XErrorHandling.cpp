/*
 * Replaces Xlib's process-wide error handler with one that discards errors.
 */
#include "XErrorHandling.h"

#include <X11/Xlib.h>

namespace XErrorHandling
{
void ignoreErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      { return 0; });
}
} // namespace XErrorHandling
