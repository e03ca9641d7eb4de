/* Preloaded into an uninstrumented host under LeakSanitizer: modules stay mapped when the host
   closes them, so what their globals still hold is not reported as leaked and any report that
   remains names its functions instead of "<unknown module>". */
int dlclose (void* handle)
{
    (void) handle;
    return 0;
}
