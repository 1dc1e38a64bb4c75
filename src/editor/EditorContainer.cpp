// The data-entry editor library.
#define EDITOR_EXPORT extern "C" __attribute__((visibility("default")))

EDITOR_EXPORT int EditorLibraryVersion() {
    return 1;
}
