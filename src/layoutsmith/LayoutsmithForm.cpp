// The layout designer library, loaded by name when its menu entry is chosen.
#define LAYOUTSMITH_EXPORT extern "C" __attribute__((visibility("default")))

LAYOUTSMITH_EXPORT int LayoutsmithLibraryVersion() {
    return 1;
}
